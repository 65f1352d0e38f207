#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/doubles/temporary_directory.h"

namespace nivora::testing {

// A desktop of the test's own, for as long as the object lives: the XDG variables point into a
// temporary folder (applications in the system data folder, default applications in the user's
// configuration), and no desktop environment is named, so xdg-mime answers from these files
// alone. The variables are put back when the object goes.
class TestDesktop {
 public:
  TestDesktop();
  ~TestDesktop();
  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;

  const std::filesystem::path& root() const { return directory_.path(); }
  // The folder of the installed applications' desktop entries.
  std::filesystem::path applications() const;
  // Installs an application entry (Type=Application and `body`); returns its file.
  std::filesystem::path install(const std::string& identifier, const std::string& body);
  // Names the default handler of folders (the file manager) in a mimeapps.list of the user's
  // configuration (`inSystemFolder`: of the system's application folder instead); none: removes both.
  void setFileManager(const std::optional<std::string>& identifier, bool inSystemFolder = false);

 private:
  TemporaryDirectory directory_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace nivora::testing
