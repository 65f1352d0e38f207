// PAM authentication through pam_wrapper: the real libpam runs the service files this test writes,
// with pam_matrix checking passwords against a test database.
#include "platform/linux/pam_system_authentication.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/linux/pam_error.h"
#include "support/run_loop.h"
#include "tests/doubles/temporary_directory.h"

namespace nivora {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// Bounds only a failing run; a passing evaluation replies long before it.
constexpr auto deadline = std::chrono::seconds(20);
const std::string ownerPassword = "owner secret";
const std::string accountPassword = "account secret";

// Returns an empty name when the real user id has no passwd entry; SetUp asserts it is not empty,
// since every passdb line is keyed by this name.
std::string userName() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry ? entry->pw_name : "";
}

// A password field driven by the test: it answers each question with the next scripted answer
// (text, or nothing for the cancel button), or holds the question when the script is empty.
class ScriptedPrompter final : public PasswordPrompter {
 public:
  // Every question is recorded before it is answered, so tests can check its reason, message,
  // cancel title and echo even when the answer is held.
  void ask(PasswordPrompt prompt, Answer answer) override {
    prompts.push_back(prompt);
    if (script.empty()) {
      // Keeping the callback leaves the PAM thread blocked in its conversation until a test calls
      // held or ends the context.
      held = std::move(answer);
      return;
    }
    auto next = script.front();
    script.erase(script.begin());
    // A scripted nullopt plays the cancel button, anything else is sent as the typed text.
    answer(next ? std::optional<SecretText>(SecretText(*next)) : std::nullopt);
  }
  void showMessage(std::string message, bool isError) override { messages.emplace_back(std::move(message), isError); }
  // Counted rather than acted on, so a test can check the prompt was closed exactly once per
  // evaluation.
  void close() override { ++closeCount; }

  // Answers are consumed from the front, one per question.
  std::vector<std::optional<std::string>> script;
  std::vector<PasswordPrompt> prompts;
  std::vector<std::pair<std::string, bool>> messages;
  Answer held;
  int closeCount = 0;
};

class PamSystemAuthenticationTest : public ::testing::Test {
 protected:
  // Fails at once unless the process was started with pam_wrapper preloaded, because otherwise
  // libpam would read the system's own service files.
  void SetUp() override {
    const char* preload = std::getenv("LD_PRELOAD");
    ASSERT_TRUE(preload && std::string(preload).find("libpam_wrapper") != std::string::npos)
        << "run with LD_PRELOAD=libpam_wrapper.so";
    // pam_wrapper reads these at every pam_start.
    ::setenv("PAM_WRAPPER", "1", 1);
    services = directory.path() / "pam.d";
    fs::create_directories(services);
    const std::string user = userName();
    ASSERT_FALSE(user.empty());
    // The pam_wrapper test modules come from a directory fixed at build time.
    const std::string matrix = std::string(NIVORA_PAM_WRAPPER_MODULES) + "/pam_matrix.so";
    const std::string chatty = std::string(NIVORA_PAM_WRAPPER_MODULES) + "/pam_chatty.so";
    // Each service has its own password, so a test can tell which service was asked.
    writeService("nivora-darodo", {"auth required " + matrix + " passdb=" + passdb("owner", user, ownerPassword, "nivora-darodo")});
    writeService("nivora-darodo-password",
                 {"auth required " + matrix + " passdb=" + passdb("account", user, accountPassword, "nivora-darodo-password")});
    // This stack runs pam_chatty before pam_matrix; the messages test expects it to send both
    // error and non-error messages to the prompter before the password is checked.
    writeService("nivora-chatty", {"auth required " + chatty + " num_lines=1 info error",
                                   "auth required " + matrix + " passdb=" + passdb("chatty", user, ownerPassword, "nivora-chatty")});
    ::setenv("PAM_WRAPPER_SERVICE_DIR", services.c_str(), 1);
  }

  // Writes one line of user, password and service separated by colons to its own file in the
  // temporary folder and returns that file's path for the passdb= option.
  std::string passdb(const std::string& name, const std::string& user, const std::string& password,
                     const std::string& service) {
    const fs::path file = directory.path() / name;
    std::ofstream(file) << user << ":" << password << ":" << service << "\n";
    return file.string();
  }
  void writeService(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream file(services / name);
    for (const auto& line : lines) file << line << "\n";
  }

  // Only serviceDirectories is overwritten, so the service names a caller sets in the
  // configuration are kept.
  std::shared_ptr<PamSystemAuthentication> authentication(PamSystemAuthentication::Configuration configuration = {}) {
    configuration.serviceDirectories = {services};
    return std::make_shared<PamSystemAuthentication>(loop, prompter, std::move(configuration));
  }

  // Evaluates and runs the main queue until the single reply.
  std::optional<AuthenticationResult> evaluate(AuthenticationContext& context, AuthenticationPolicy policy,
                                               const std::string& reason = "Open Private Notes") {
    std::optional<AuthenticationResult> result;
    int replies = 0;
    context.evaluatePolicy(policy, reason, [&](AuthenticationResult reply) {
      ++replies;
      result = std::move(reply);
    });
    // Returns as soon as the first reply arrives, or at the deadline with result still empty.
    loop->runUntil([&] { return replies > 0; }, std::chrono::steady_clock::now() + deadline);
    // A second reply would have to be on the queue by now, at the latest with the PAM thread's end.
    loop->runUntil([] { return false; }, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    EXPECT_LE(replies, 1);
    return result;
  }

  // Returns false when the deadline passes before the condition holds.
  bool waitFor(const std::function<bool()>& condition) {
    return loop->runUntil(condition, std::chrono::steady_clock::now() + deadline);
  }

  TemporaryDirectory directory;
  fs::path services;
  std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
  // Shared by every context the service makes unless a context is given its own prompter.
  std::shared_ptr<ScriptedPrompter> prompter = std::make_shared<ScriptedPrompter>();
};

struct AnswerCase {
  const char* name;
  AuthenticationPolicy policy;
  std::optional<std::string> answer;
  // A bool holds the expected success value, an error code the expected failure.
  std::variant<bool, AuthenticationErrc> expected;
};

TEST_F(PamSystemAuthenticationTest, TheAnswerDecidesTheReply) {
  const AnswerCase cases[] = {
      {"owner password for the device owner", AuthenticationPolicy::deviceOwnerAuthentication, ownerPassword, true},
      {"account password for the account", AuthenticationPolicy::accountPassword, accountPassword, true},
      {"wrong password", AuthenticationPolicy::accountPassword, "not it", AuthenticationErrc::authenticationFailed},
      {"the other service's password", AuthenticationPolicy::deviceOwnerAuthentication, accountPassword,
       AuthenticationErrc::authenticationFailed},
      {"empty answer", AuthenticationPolicy::accountPassword, "", AuthenticationErrc::authenticationFailed},
      {"cancel button", AuthenticationPolicy::deviceOwnerAuthentication, std::nullopt, AuthenticationErrc::userCancel},
  };
  // One service serves every case, so the prompter's recorded state is reset before each one.
  auto service = authentication();
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    prompter->script = {testCase.answer};
    prompter->prompts.clear();
    prompter->closeCount = 0;
    auto context = service->makeContext();
    // Checked below against the prompt the prompter received.
    context->setLocalizedCancelTitle("Return to locked app");
    const auto result = evaluate(*context, testCase.policy);
    ASSERT_TRUE(result.has_value());
    if (const bool* success = std::get_if<bool>(&testCase.expected)) {
      ASSERT_TRUE(result->has_value()) << result->error().description;
      EXPECT_EQ(**result, *success);
    } else {
      ASSERT_FALSE(result->has_value());
      EXPECT_EQ(result->error().code, std::get<AuthenticationErrc>(testCase.expected));
      // The error's description is expected to be exactly the message of its code.
      EXPECT_EQ(result->error().description, result->error().code.message());
    }
    // Each stack here asks one question, so every case, whether it succeeds, fails or is
    // cancelled, must yield exactly one prompt and one close.
    ASSERT_EQ(prompter->prompts.size(), 1u);
    EXPECT_EQ(prompter->prompts[0].reason, "Open Private Notes");
    EXPECT_EQ(prompter->prompts[0].message, "Password: ");
    EXPECT_EQ(prompter->prompts[0].cancelTitle, "Return to locked app");
    EXPECT_FALSE(prompter->prompts[0].echo);
    EXPECT_EQ(prompter->closeCount, 1);
  }
  // Each evaluation runs PAM on its own thread; this waits until all of them have ended.
  EXPECT_TRUE(waitFor([&] { return service->runningConversations() == 0; }));
}

TEST_F(PamSystemAuthenticationTest, InvalidatingEndsAWaitingConversationAndFreesItsThread) {
  auto service = authentication();
  auto context = service->makeContext();
  std::optional<AuthenticationResult> result;
  context->evaluatePolicy(AuthenticationPolicy::deviceOwnerAuthentication, "Open Private Notes",
                          [&](AuthenticationResult reply) { result = std::move(reply); });
  // The held callback is only set once the PAM thread has asked its question, so past this point
  // the conversation is waiting on the prompter.
  ASSERT_TRUE(waitFor([&] { return static_cast<bool>(prompter->held); }));
  EXPECT_EQ(service->runningConversations(), 1);

  context->invalidate();
  // Invalidating replies with appCancel without any answer being given.
  ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
  ASSERT_FALSE(result->has_value());
  EXPECT_EQ(result->error().code, AuthenticationErrc::appCancel);
  EXPECT_TRUE(result->error().isCancellation());
  EXPECT_EQ(prompter->closeCount, 1);
  // The PAM thread was waiting for the answer; it returns without one.
  EXPECT_TRUE(waitFor([&] { return service->runningConversations() == 0; }));

  // The password typed after the end goes nowhere, and the context stays ended.
  prompter->held(SecretText(ownerPassword));
  // A script is supplied so that, had the ended context started a new conversation, its question
  // would be answered; the unchanged prompt count shows none was asked.
  prompter->script = {ownerPassword};
  const auto again = evaluate(*context, AuthenticationPolicy::deviceOwnerAuthentication);
  ASSERT_TRUE(again.has_value());
  ASSERT_FALSE(again->has_value());
  EXPECT_EQ(again->error().code, AuthenticationErrc::appCancel);
  EXPECT_EQ(prompter->prompts.size(), 1u);
}

TEST_F(PamSystemAuthenticationTest, ASecondEvaluationWhileOneRunsIsRefused) {
  auto service = authentication();
  auto context = service->makeContext();
  std::optional<AuthenticationResult> first;
  context->evaluatePolicy(AuthenticationPolicy::accountPassword, "pause app protection",
                          [&](AuthenticationResult reply) { first = std::move(reply); });
  ASSERT_TRUE(waitFor([&] { return static_cast<bool>(prompter->held); }));

  // The second request on the same context is refused at once with evaluationInProgress, while the
  // first stays pending.
  const auto second = evaluate(*context, AuthenticationPolicy::accountPassword);
  ASSERT_TRUE(second.has_value());
  ASSERT_FALSE(second->has_value());
  EXPECT_EQ(second->error().code, PamErrc::evaluationInProgress);
  EXPECT_FALSE(first.has_value());

  // Answering the held question afterwards still completes the first evaluation successfully.
  prompter->held(SecretText(accountPassword));
  ASSERT_TRUE(waitFor([&] { return first.has_value(); }));
  ASSERT_TRUE(first->has_value());
  EXPECT_TRUE(**first);
}

TEST_F(PamSystemAuthenticationTest, AMissingServiceIsItsOwnErrorAndAsksNothing) {
  PamSystemAuthentication::Configuration configuration;
  // A service name with no file in the service folder.
  configuration.passwordService = "nivora-darodo-not-installed";
  auto service = authentication(configuration);
  auto context = service->makeContext();
  // Scripted so that any prompt would be answered, which makes the empty prompt list meaningful.
  prompter->script = {accountPassword};
  const auto result = evaluate(*context, AuthenticationPolicy::accountPassword);
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->has_value());
  EXPECT_EQ(result->error().code, PamErrc::serviceMissing);
  EXPECT_FALSE(result->error().isCancellation());
  // The description names the missing service.
  EXPECT_NE(result->error().description.find("nivora-darodo-not-installed"), std::string::npos);
  EXPECT_TRUE(prompter->prompts.empty());
}

TEST_F(PamSystemAuthenticationTest, MessagesOfTheStackReachThePromptAndAContextPrompterWins) {
  PamSystemAuthentication::Configuration configuration;
  configuration.deviceOwnerService = "nivora-chatty";
  auto service = authentication(configuration);
  auto gatePrompter = std::make_shared<ScriptedPrompter>();
  gatePrompter->script = {ownerPassword};
  auto context = service->makeContext();
  // The context's own prompter replaces the service's one for this evaluation, so every question
  // and message goes to gatePrompter.
  context->setPasswordPrompter(gatePrompter);
  const auto result = evaluate(*context, AuthenticationPolicy::deviceOwnerAuthentication);
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->has_value()) << result->error().description;
  EXPECT_TRUE(**result);
  EXPECT_TRUE(prompter->prompts.empty());
  ASSERT_EQ(gatePrompter->prompts.size(), 1u);
  // The second member of each recorded message is its error flag.
  const auto errors = std::count_if(gatePrompter->messages.begin(), gatePrompter->messages.end(),
                                    [](const auto& message) { return message.second; });
  EXPECT_GT(errors, 0);
  EXPECT_GT(static_cast<long>(gatePrompter->messages.size()) - errors, 0);
}

TEST(SecretTextTest, TakingTextWipesTheSource) {
  // Assigning a long text and then a short one leaves capacity above the size, so the wipe check
  // also covers bytes beyond the current text.
  std::string typed = "a longer password typed first";
  typed = "hunter2";
  const char* storage = typed.data();
  const std::size_t capacity = typed.capacity();
  SecretText secret = SecretText::takeFrom(typed);
  EXPECT_EQ(secret.view(), "hunter2");
  EXPECT_TRUE(typed.empty());
  // The buffer must not have moved, otherwise reading the saved pointer below would touch freed
  // memory.
  ASSERT_EQ(typed.data(), storage);
  // Every byte up to the capacity must be zero, not just the text's length.
  for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(storage[i], '\0') << "at " << i;

  // Moving transfers the text and leaves the source empty with an empty c_str.
  SecretText moved = std::move(secret);
  EXPECT_EQ(moved.view(), "hunter2");
  EXPECT_TRUE(secret.empty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_STREQ(secret.c_str(), "");
}

}  // namespace
}  // namespace nivora
