/*
 * Gives a test its own XDG desktop. The constructor saves and unsets each desktop-related
 * environment variable, points the four XDG data and config variables into the temporary root, and
 * creates the folders. The destructor puts back each saved variable. install and setFileManager
 * write desktop entries and mimeapps.list files under that root.
 */
#include "tests/harness/test_desktop.h"

#include <cstdlib>
#include <fstream>

namespace nivora::testing {

namespace fs = std::filesystem;

namespace {

// Each of these is saved and unset on construction, so no setting of the surrounding session, such
// as a named desktop, reaches the test.
constexpr const char* variables[] = {"XDG_DATA_HOME",       "XDG_DATA_DIRS",         "XDG_CONFIG_HOME",
                                     "XDG_CONFIG_DIRS",     "XDG_CURRENT_DESKTOP",   "XDG_SESSION_DESKTOP",
                                     "DESKTOP_SESSION",     "KDE_FULL_SESSION",      "KDE_SESSION_VERSION",
                                     "GNOME_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX"};

}  // namespace

TestDesktop::TestDesktop() {
  for (const char* variable : variables) {
    const char* value = std::getenv(variable);
    // An absent variable is saved as nullopt, so the destructor unsets it rather than setting it
    // to an empty string.
    saved_[variable] = value ? std::optional<std::string>(value) : std::nullopt;
    ::unsetenv(variable);
  }
  ::setenv("XDG_DATA_HOME", (root() / "home").c_str(), 1);
  ::setenv("XDG_DATA_DIRS", (root() / "system").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root() / "config").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (root() / "system-config").c_str(), 1);
  // The config folder must exist before setFileManager writes the user's mimeapps.list into it.
  fs::create_directories(applications());
  fs::create_directories(root() / "config");
}

TestDesktop::~TestDesktop() {
  for (const auto& [variable, value] : saved_) {
    if (value) {
      ::setenv(variable.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(variable.c_str());
    }
  }
}

fs::path TestDesktop::applications() const { return root() / "system" / "applications"; }

fs::path TestDesktop::install(const std::string& identifier, const std::string& body) {
  const fs::path file = applications() / (identifier + ".desktop");
  std::ofstream(file) << "[Desktop Entry]\nType=Application\n" << body;
  return file;
}

void TestDesktop::setFileManager(const std::optional<std::string>& identifier, bool inSystemFolder) {
  const fs::path user = root() / "config" / "mimeapps.list";
  const fs::path system = applications() / "mimeapps.list";
  // Both files are removed first, so at most one of them names a handler, and a null identifier
  // leaves neither.
  fs::remove(user);
  fs::remove(system);
  if (!identifier) return;
  std::ofstream(inSystemFolder ? system : user)
      << "[Default Applications]\ninode/directory=" << *identifier << ".desktop;\n";
}

}  // namespace nivora::testing
