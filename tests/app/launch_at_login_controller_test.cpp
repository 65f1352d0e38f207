/*
 * Drives the launch-at-login controller with a fake login item service whose integer status,
 * failure and call counts the tests set and read. The tests check how statuses become flags, when
 * the register and unregister calls are made, and how errors are reported.
 */
#include "app/launch_at_login_controller.h"

#include <gtest/gtest.h>

#include "tests/doubles/fake_login_item_service.h"

namespace nivora::testing {
namespace {

TEST(LaunchAtLoginController, StatusBecomesTwoFlagsAndUnknownValuesAMessage) {
  struct Case {
    int status;
    bool enabled;
    bool approval;
    std::optional<std::string> message;
  };
  // Statuses 1 and 2 both count as enabled, and 2 also needs approval. Statuses 0 and 3 are off,
  // and an unlisted value such as 7 gives off flags plus a message.
  const Case cases[] = {
      {0, false, false, std::nullopt},
      {1, true, false, std::nullopt},
      {2, true, true, std::nullopt},
      {3, false, false, std::nullopt},
      {7, false, false, "The system returned an unknown Login Item status."},
  };
  for (const auto& testCase : cases) {
    auto service = std::make_shared<FakeLoginItemService>();
    service->currentStatus = testCase.status;
    LaunchAtLoginController controller(service);
    EXPECT_EQ(controller.isEnabled().get(), testCase.enabled) << testCase.status;
    EXPECT_EQ(controller.requiresApproval().get(), testCase.approval) << testCase.status;
    EXPECT_EQ(controller.errorMessage().get(), testCase.message) << testCase.status;
  }
}

TEST(LaunchAtLoginController, RegistersOrUnregistersOnlyWhenThatChangesSomething) {
  struct Case {
    int status;
    bool enable;
    int registrations;
    int unregistrations;
  };
  // Enabling registers only from 0 or 3, and disabling unregisters only from 1 or 2; disabling at
  // status 0, for example, makes no call.
  const Case cases[] = {
      {0, true, 1, 0}, {3, true, 1, 0}, {1, true, 0, 0}, {2, true, 0, 0},
      {1, false, 0, 1}, {2, false, 0, 1}, {0, false, 0, 0}, {3, false, 0, 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(std::to_string(testCase.status) + (testCase.enable ? " enable" : " disable"));
    auto service = std::make_shared<FakeLoginItemService>();
    service->currentStatus = testCase.status;
    LaunchAtLoginController controller(service);
    controller.setEnabled(testCase.enable);
    EXPECT_EQ(service->registrations, testCase.registrations);
    EXPECT_EQ(service->unregistrations, testCase.unregistrations);
    // The expected flag is read from the fake's status after the call, so it reflects whatever the
    // fake set on register or unregister.
    EXPECT_EQ(controller.isEnabled().get(),
              service->currentStatus == 1 || service->currentStatus == 2);
  }
}

TEST(LaunchAtLoginController, FailuresAppendThePlatformDescriptionAndSuccessClearsThem) {
  auto service = std::make_shared<FakeLoginItemService>();
  LaunchAtLoginController controller(service);
  service->failure = std::make_error_code(std::errc::read_only_file_system);
  controller.setEnabled(true);
  EXPECT_EQ(controller.errorMessage().get(),
            "Launch at Login could not be enabled. Install the program, then try again. " +
                std::make_error_code(std::errc::read_only_file_system).message());
  // A failed registration leaves the flag off, and the message gives the remedy followed by the
  // error's own text.
  EXPECT_FALSE(controller.isEnabled().get());

  service->failure.reset();
  controller.setEnabled(true);
  // A later success clears the message.
  EXPECT_EQ(controller.errorMessage().get(), std::nullopt);
  EXPECT_TRUE(controller.isEnabled().get());

  service->failure = std::make_error_code(std::errc::permission_denied);
  controller.setEnabled(false);
  EXPECT_EQ(controller.errorMessage().get(), "Launch at Login could not be disabled. " +
                                                 std::make_error_code(std::errc::permission_denied).message());
  EXPECT_TRUE(controller.isEnabled().get()) << "the flags show the state after the failure";
}

}  // namespace
}  // namespace nivora::testing
