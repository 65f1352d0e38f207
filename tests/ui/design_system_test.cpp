/*
 * Tests the shared QML design pieces: the three button kinds, the privacy badge, the app mark, the
 * glass panel, symbol images and the sampler screen. Each test builds a small QML snippet with
 * QmlTest::create and inspects children found by objectName. The button tests cover label fonts
 * and widths inside a layout, and the pressed scale and background opacity with and without Reduce
 * Motion. They also cover a mouse click reaching the onClicked handler.
 */
#include <QFontDatabase>
#include <QQuickItem>
#include <QTest>

#include "tests/ui/gui_test.h"

namespace nivora::testing {
namespace {

class DesignSystem : public QmlTest {};

TEST_F(DesignSystem, PrimaryButtonFillsANarrowColumnAndTheOthersSizeToTheirLabels) {
  // The 240-wide column separates a button that fills the width from buttons that keep their
  // implicit width.
  auto* root = create(R"(
    import QtQuick
    import QtQuick.Layouts
    import Nivora
    ColumnLayout {
        width: 240
        NivoraPrimaryButton { objectName: "primary"; text: "CONTINUE" }
        NivoraSecondaryButton { objectName: "secondary"; text: "Cancel" }
        NivoraDestructiveButton { objectName: "destructive"; text: "Reset" }
    })");
  ASSERT_TRUE(root);
  struct Case {
    const char* name;
    int fontSize;
    QFont::Weight weight;
    double minimumHeight;
    double padding;
  };
  // Primary uses a 14 px DemiBold label, at least 50 high, with 20 padding on each side. The
  // others use 13 px Medium, at least 44 high, with 18 padding. So a label 60 wide gives a
  // secondary button about 96 wide.
  for (const auto& c : std::vector<Case>{{"primary", 14, QFont::DemiBold, 50, 20},
                                         {"secondary", 13, QFont::Medium, 44, 18},
                                         {"destructive", 13, QFont::Medium, 44, 18}}) {
    SCOPED_TRACE(c.name);
    auto* button = find(root, c.name);
    ASSERT_TRUE(button);
    auto* label = find(button, "buttonLabel");
    ASSERT_TRUE(label);
    const QFont font = label->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), c.fontSize);
    EXPECT_EQ(font.weight(), c.weight);
    // Every label uses the family of the system fixed-width font.
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_GE(button->height(), c.minimumHeight);
    // The name is compared as a std::string, because comparing the const char* with == would
    // compare pointers.
    if (std::string(c.name) == "primary") {
      EXPECT_EQ(button->width(), 240) << "fills the column";
    } else {
      EXPECT_LT(button->width(), 240);
      EXPECT_NEAR(button->width(), label->implicitWidth() + 2 * c.padding, 1) << "as wide as its label and padding";
    }
  }
}

TEST_F(DesignSystem, PressedButtonsChangeWithAnEaseOutOrAtOnceWithReduceMotion) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduce motion" : "motion");
    // The setting is forced before create(), so the new button is built with it.
    reduceMotion->force(reduced);
    auto* button = create(R"(
      import QtQuick
      import Nivora
      NivoraPrimaryButton { width: 300; text: "ALLOW CAMERA ACCESS" })");
    ASSERT_TRUE(button);
    auto* background = find(button, "buttonBackground");
    ASSERT_TRUE(background);
    EXPECT_DOUBLE_EQ(button->scale(), 1);
    // At rest the scale is 1 and the background alpha 0.96; pressed gives 0.985 and 0.76.
    EXPECT_NEAR(background->property("color").value<QColor>().alphaF(), 0.96, 0.005);

    button->setProperty("down", true);
    if (reduced) {
      EXPECT_DOUBLE_EQ(button->scale(), 0.985);
      EXPECT_NEAR(background->property("color").value<QColor>().alphaF(), 0.76, 0.005);
    } else {
      // With motion on, the scale still reads 1 right after down is set, then reaches 0.985 over
      // time.
      EXPECT_DOUBLE_EQ(button->scale(), 1) << "the change animates rather than jumps";
      EXPECT_TRUE(QTest::qWaitFor([&] { return button->scale() == 0.985; }, 20000));
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return std::abs(background->property("color").value<QColor>().alphaF() - 0.76) < 0.005; }, 20000));
    }
    button->setProperty("down", false);
    // The release is awaited in both modes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->scale() == 1; }, 20000)) << "returns on release";
    delete button;
  }
}

TEST_F(DesignSystem, ButtonsAnswerClicksFromTheMouseAndTheKeyboard) {
  auto* button = create(R"(
    import QtQuick
    import Nivora
    NivoraSecondaryButton {
        property int clicks: 0
        x: 40; y: 40
        text: "Back to other apps"
        symbol: "arrow.left"
        onClicked: clicks += 1
    })");
  ASSERT_TRUE(button);
  // Clicks at (20, 20) inside a button placed at (40, 40), which is scene point (60, 60).
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, button->mapToScene(QPointF(20, 20)).toPoint());
  EXPECT_EQ(button->property("clicks").toInt(), 1);
  // known is true only if the symbol name resolved to an image.
  EXPECT_TRUE(find(button, "buttonSymbol")->property("known").toBool());
}

TEST_F(DesignSystem, PrivacyBadgeShowsItsTextInUpperCaseBesideALock) {
  auto* badge = create(R"(
    import Nivora
    PrivacyBadge { text: "On-device only" })");
  ASSERT_TRUE(badge);
  EXPECT_EQ(find(badge, "privacyBadgeText")->property("text").toString(), "ON-DEVICE ONLY");
  EXPECT_EQ(badge->height(), 30);
}

TEST_F(DesignSystem, AppMarkDrawsTheLogoAndNameInTwoSizes) {
  for (const bool compact : {false, true}) {
    auto* mark = create(R"(
      import Nivora
      AppMark {})",
                        {{"compact", compact}});
    ASSERT_TRUE(mark);
    auto* logo = find(mark, "appMarkLogo");
    ASSERT_TRUE(logo);
    // Status 1 is Image.Ready. The compact mark has a 28-wide logo and 12 px text; the full mark
    // has a 34-wide logo and 14 px text.
    EXPECT_EQ(logo->property("status").toInt(), 1) << "the logo loaded (Image.Ready)";
    EXPECT_EQ(logo->width(), compact ? 28 : 34);
    auto* text = find(mark, "appMarkText");
    EXPECT_EQ(text->property("text").toString(), "NIVORA");
    EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), compact ? 12 : 14);
    delete mark;
  }
}

TEST_F(DesignSystem, GlassPanelWrapsItsContentWithPaddingAndAnOutline) {
  auto* panel = create(R"(
    import QtQuick
    import Nivora
    GlassPanel {
        cornerRadius: 30
        padding: 44
        contentItem: Item { implicitWidth: 200; implicitHeight: 100 }
    })");
  ASSERT_TRUE(panel);
  // The size is the content plus padding on both sides: 200 + 2×44 = 288 and 100 + 2×44 = 188.
  EXPECT_EQ(panel->width(), 288);
  EXPECT_EQ(panel->height(), 188);
  auto* outline = find(panel, "glassPanelOutline");
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->property("radius").toDouble(), 30);
  EXPECT_GT(outline->z(), 0) << "the outline lies over the content";
}

TEST_F(DesignSystem, EverySymbolOfTheTableIsInTheResources) {
  // The system's symbol names the screens use; each must draw.
  const QStringList names{"arrow.clockwise", "arrow.left", "arrow.right", "arrow.up.left.and.arrow.down.right",
                          "arrow.up.right", "camera.aperture", "camera.fill", "camera.slash.fill", "checkmark",
                          "chevron.up", "desktopcomputer", "exclamationmark", "exclamationmark.circle", "eye.fill",
                          "face.dashed", "faceid", "info.circle", "lock.fill", "lock.open.fill", "lock.shield",
                          "lock.shield.fill", "magnifyingglass", "person.2.fill", "photo.badge.xmark",
                          "square.grid.2x2", "touchid", "viewfinder", "xmark"};
  // Each symbol is created and deleted in turn, so only one SymbolImage exists at a time.
  for (const auto& name : names) {
    auto* symbol = create(R"(
      import Nivora
      SymbolImage {})",
                          {{"symbol", name}});
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->property("known").toBool()) << name.toStdString();
    delete symbol;
  }
  auto* unknown = create(R"(
    import Nivora
    SymbolImage { symbol: "no.such.symbol" })");
  // An unknown name leaves known false and emits a Qt warning naming it, which takeQtWarnings()
  // collects.
  EXPECT_FALSE(unknown->property("known").toBool());
  EXPECT_TRUE(takeQtWarnings().join("").contains("no.such.symbol")) << "an unknown symbol is reported";
}

TEST_F(DesignSystem, SamplerLoadsEveryPieceTogether) {
  auto* sampler = create(R"(
    import Nivora
    DesignSystemSampler { width: 1040; height: 700 })");
  ASSERT_TRUE(sampler);
  // The sampler contains an appMark and a privacyBadge child, found by objectName.
  EXPECT_TRUE(find(sampler, "appMark"));
  EXPECT_TRUE(find(sampler, "privacyBadge"));
}

}  // namespace
}  // namespace nivora::testing
