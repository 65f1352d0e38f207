/*
 * Unit tests for UI helpers that need no display: the notch outline, the aspect-fill crop, the
 * frame mailbox that carries camera images between threads, the choice and launch of a desktop's
 * camera settings program, and the published-property, forward and callIfAlive helpers that tie
 * models to the UI. Each test builds its subject directly and checks either the returned values or
 * counted callbacks.
 */
#include <gtest/gtest.h>

#include <QRectF>
#include <atomic>
#include <thread>

#include "support/signal.h"
#include "ui/camera/camera_preview_item.h"
#include "ui/camera/privacy_settings.h"
#include "ui/shared/screen_edge_notch_path.h"
#include "ui/support/published_property.h"

namespace nivora::ui {
namespace {

using Kind = NotchPathElement::Kind;

TEST(ScreenEdgeNotchPath, RoundsOnlyTheLowerCornersWithTheGivenRadius) {
  // For 410 by 112 with radius 22, the top corners stay square and the right edge runs down to 112
  // - 22 = 90. Each lower curve ends 22 from its corner and names the corner point itself.
  const auto path = screenEdgeNotchPath(410, 112, 22);
  EXPECT_EQ(path.cornerRadius, 22);
  const std::vector<NotchPathElement> expected{
      {Kind::moveTo, 0, 0},
      {Kind::lineTo, 410, 0},
      {Kind::lineTo, 410, 90},
      {Kind::quadTo, 388, 112, 410, 112},
      {Kind::lineTo, 22, 112},
      {Kind::quadTo, 0, 90, 0, 112},
      {Kind::close},
  };
  EXPECT_EQ(path.elements, expected);
}

TEST(ScreenEdgeNotchPath, LimitsTheCornersToHalfTheHeightAndHalfTheWidth) {
  struct Case {
    double width, height, radius, corner;
  };
  // Each case expects the corner to be min(radius, width / 2, height / 2). For example, 20 by 10
  // with radius 22 gives min(22, 10, 5) = 5.
  for (const auto& c : std::vector<Case>{
           {410, 112, 22, 22},   // room enough
           {410, 30, 22, 15},    // lower than two radii
           {30, 112, 22, 15},    // narrower than two radii
           {20, 10, 22, 5},      // both: the smaller half wins
           {410, 44, 22, 22},    // exactly two radii high
           {410, 112, 0, 0},     // square corners
           {0, 0, 22, 0},        // an empty rectangle draws nothing rounded
       }) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " r" << c.radius);
    const auto path = screenEdgeNotchPath(c.width, c.height, c.radius);
    // The reported radius is the limited one, not the one asked for.
    EXPECT_EQ(path.cornerRadius, c.corner);
    // The right corner starts c above the bottom and ends c inside it.
    EXPECT_EQ(path.elements[2], (NotchPathElement{Kind::lineTo, c.width, c.height - c.corner}));
    EXPECT_EQ(path.elements[3], (NotchPathElement{Kind::quadTo, c.width - c.corner, c.height, c.width, c.height}));
    EXPECT_EQ(path.elements[5], (NotchPathElement{Kind::quadTo, 0, c.height - c.corner, 0, c.height}));
  }
}

TEST(AspectFill, ShowsTheCentreOfTheImageCutToTheTargetsShape) {
  struct Case {
    QSizeF image, target;
    QRectF expected;
  };
  // For 640x480 into 800x300, the full width is kept and the height becomes 640 * 300 / 800 = 240,
  // centred at y = (480 - 240) / 2 = 120. For 300x600, the width becomes 480 * 300 / 600 = 240, at
  // x = (640 - 240) / 2 = 200.
  for (const auto& c : std::vector<Case>{
           {{640, 480}, {640, 480}, {0, 0, 640, 480}},    // same shape
           {{640, 480}, {800, 300}, {0, 120, 640, 240}},  // wider target: top and bottom cut
           {{640, 480}, {300, 600}, {200, 0, 240, 480}},  // taller target: sides cut
           {{640, 480}, {1280, 960}, {0, 0, 640, 480}},   // larger, same shape: nothing cut
           {{640, 480}, {0, 0}, {0, 0, 640, 480}},        // no target yet
       }) {
    EXPECT_EQ(aspectFillSourceRect(c.image, c.target), c.expected) << c.target.width() << "x" << c.target.height();
  }
}

// Three bytes per pixel, all set to `value`, so the first byte tells which image was taken.
Image solidImage(int width, int height, std::uint8_t value) {
  return Image(width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3), value));
}

TEST(FrameMailbox, KeepsOnlyTheNewestImageAndWakesOncePerTake) {
  int wakes = 0;
  // The callback counts wakes. The test expects one wake for a run of puts until the next take.
  FrameMailbox mailbox([&] { ++wakes; });
  const Image first = solidImage(4, 2, 1);
  const Image second = solidImage(4, 2, 2);
  mailbox.put(first);
  // The second put replaces the first without waking again.
  mailbox.put(second);
  EXPECT_EQ(wakes, 1);
  const auto taken = mailbox.take();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->data(), second.data()) << "the newest image, its pixels shared rather than copied";
  // A take empties the mailbox.
  EXPECT_FALSE(mailbox.take().has_value());

  mailbox.put(first);
  EXPECT_EQ(wakes, 2) << "a put after a take wakes again";
}

TEST(FrameMailbox, IgnoresImagesOnceClosed) {
  int wakes = 0;
  FrameMailbox mailbox([&] { ++wakes; });
  mailbox.put(solidImage(2, 2, 1));
  // Closing drops the held image. The later put neither stores nor wakes, so the count stays at
  // the 1 from before closing.
  mailbox.close();
  EXPECT_FALSE(mailbox.take().has_value());
  mailbox.put(solidImage(2, 2, 2));
  EXPECT_EQ(wakes, 1);
  EXPECT_FALSE(mailbox.take().has_value());
}

TEST(FrameMailbox, HandsImagesFromAnotherThreadWithoutLosingTheLast) {
  std::atomic<int> wakes = 0;
  FrameMailbox mailbox([&] { ++wakes; });
  std::thread camera([&] {
    // The values 1 to 200 fit in a byte, so each image's value is its put order.
    for (int i = 1; i <= 200; ++i) mailbox.put(solidImage(1, 1, static_cast<std::uint8_t>(i)));
  });
  int taken = 0;
  std::uint8_t last = 0;
  // The loop ends only when the image with value 200 arrives, so the final put must never be lost.
  // Images before it may be skipped.
  while (last != 200) {
    if (auto image = mailbox.take()) {
      ++taken;
      EXPECT_GT(*image->data(), last) << "images arrive newest last, never older after newer";
      last = *image->data();
    }
  }
  camera.join();
  // Fewer takes than puts are allowed, because puts between two takes collapse into one image.
  EXPECT_LE(taken, 200);
  // At most one wake per take, plus one for an image put after the last take.
  EXPECT_LE(wakes.load(), taken + 1);
}

TEST(CameraSettingsCommand, OpensTheCameraPageOrTheDesktopsSettingsWhereInstalled) {
  // Builds a predicate that finds a program only if it is in the given list.
  const auto installed = [](const QStringList& programs) {
    return [programs](const QString& program) { return programs.contains(program); };
  };
  struct Case {
    QString desktop;
    QStringList installed;
    std::optional<SettingsCommand> expected;
  };
  // Only the GNOME command passes an argument; the other desktops get their settings program with
  // none.
  const SettingsCommand gnome{"gnome-control-center", {"camera"}};
  for (const auto& c : std::vector<Case>{
           {"GNOME", {"gnome-control-center"}, gnome},
           {"ubuntu:GNOME", {"gnome-control-center"}, gnome},  // the first known name of the list
           {"gnome", {"gnome-control-center"}, gnome},         // case does not matter
           {"GNOME", {}, std::nullopt},                        // not installed
           {"KDE", {"systemsettings"}, SettingsCommand{"systemsettings", {}}},
           {"XFCE", {"xfce4-settings-manager"}, SettingsCommand{"xfce4-settings-manager", {}}},
           {"X-Cinnamon", {"cinnamon-settings"}, SettingsCommand{"cinnamon-settings", {}}},
           {"i3", {"gnome-control-center"}, std::nullopt},  // no settings program known for the desktop
           {"", {"gnome-control-center"}, std::nullopt},
       }) {
    EXPECT_EQ(cameraSettingsCommand(c.desktop, installed(c.installed)), c.expected) << c.desktop.toStdString();
  }
}

TEST(PrivacySettings, StartsItsCommandThroughTheLauncherAndReportsItsAbsence) {
  std::vector<QStringList> launched;
  const auto launcher = [&](const QString& program, const QStringList& arguments) {
    launched.push_back(QStringList{program} + arguments);
    return true;
  };
  // With no command, nothing is launched and both calls report absence.
  PrivacySettings none(std::nullopt, launcher);
  EXPECT_FALSE(none.available());
  EXPECT_FALSE(none.openCameraSettings());
  EXPECT_TRUE(launched.empty());

  PrivacySettings gnome(SettingsCommand{"gnome-control-center", {"camera"}}, launcher);
  EXPECT_TRUE(gnome.available());
  EXPECT_TRUE(gnome.openCameraSettings());
  ASSERT_EQ(launched.size(), 1u);
  // Only the end of the program path is checked, so a resolved full path also passes.
  EXPECT_TRUE(launched[0][0].endsWith("gnome-control-center"));
  EXPECT_EQ(launched[0].mid(1), QStringList{"camera"});
}

// The values 0, 1 and 2 become 0, 10 and 20 through the test's conversion.
enum class Lamp { off, on, blinking };

TEST(PublishedProperty, SeesTheNewValueInsideTheNotificationAndNotifiesOnlyOnChange) {
  Published<Lamp> lamp(Lamp::off);
  std::vector<int> seen;
  std::unique_ptr<ui::PublishedProperty<Lamp, int>> property;
  // The property is assigned before any set, so the callback can read it. Because `seen` records
  // `property->value()` inside the callback, it proves the mirror is updated before it notifies.
  property = std::make_unique<ui::PublishedProperty<Lamp, int>>(
      lamp, [&] { seen.push_back(property->value()); }, [](const Lamp& value) { return static_cast<int>(value) * 10; });
  EXPECT_EQ(property->value(), 0);

  lamp.set(Lamp::on);
  lamp.set(Lamp::on);  // the same value again: no notification
  lamp.set(Lamp::blinking);
  EXPECT_EQ(seen, (std::vector<int>{10, 20}));
}

TEST(PublishedProperty, StopsFollowingWhenDisconnectedOrWhenTheSourceIsGone) {
  int notifications = 0;
  auto source = std::make_unique<Published<bool>>(false);
  ui::PublishedProperty<bool> property(*source, [&] { ++notifications; });
  source->set(true);
  // After disconnecting, the set to false neither notifies nor changes the mirror, which keeps
  // true.
  property.disconnect();
  source->set(false);
  EXPECT_EQ(notifications, 1);
  EXPECT_TRUE(property.value());

  // This mirror starts from the source's current value, false.
  ui::PublishedProperty<bool> outlived(*source, [&] { ++notifications; });
  source.reset();  // the mirror keeps its last value and nothing dangles
  EXPECT_FALSE(outlived.value());
}

TEST(Forward, PassesSignalArgumentsWhileTheSubscriptionLives) {
  Signal<int, std::string> signal;
  std::vector<std::string> heard;
  {
    // The subscription lives only in this block, so the second emit below is not heard.
    auto subscription = ui::forward(signal, [&](int number, const std::string& text) {
      heard.push_back(std::to_string(number) + text);
    });
    signal.emit(1, "a");
  }
  signal.emit(2, "b");
  EXPECT_EQ(heard, std::vector<std::string>{"1a"});
}

TEST(CallIfAlive, CallsTheModelOnlyWhileItExists) {
  auto model = std::make_shared<int>(1);
  std::weak_ptr<int> weak = model;
  // The callback gets a reference to the live object, so its change is visible through `model`.
  ui::callIfAlive(weak, [](int& value) { value += 1; });
  EXPECT_EQ(*model, 2);
  model.reset();
  bool called = false;
  // Once the last shared owner is gone, the weak pointer has expired and the callback is skipped.
  ui::callIfAlive(weak, [&](int&) { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace nivora::ui
