pragma Singleton
import QtQuick
import Nivora

// The shared visual language: colours (sRGB), the one font family and the timing curves.
QtObject {
    readonly property color background: Qt.rgba(0.025, 0.028, 0.035, 1)
    readonly property color backgroundRaised: Qt.rgba(0.055, 0.06, 0.072, 1)
    readonly property color surface: Qt.rgba(1, 1, 1, 0.055)
    readonly property color surfaceStrong: Qt.rgba(1, 1, 1, 0.09)
    readonly property color stroke: Qt.rgba(1, 1, 1, 0.11)
    readonly property color strokeStrong: Qt.rgba(1, 1, 1, 0.18)
    readonly property color primaryText: Qt.rgba(1, 1, 1, 0.96)
    readonly property color secondaryText: Qt.rgba(1, 1, 1, 0.58)
    readonly property color tertiaryText: Qt.rgba(1, 1, 1, 0.48)
    readonly property color accent: Qt.rgba(0.32, 0.67, 1.0, 1)
    readonly property color success: Qt.rgba(0.31, 0.88, 0.6, 1)
    readonly property color warning: Qt.rgba(1.0, 0.72, 0.3, 1)
    readonly property color danger: Qt.rgba(1.0, 0.39, 0.39, 1)

    // Every text of the program is set in the desktop's monospaced font.
    readonly property string fontFamily: SystemFonts.monospace

    // Ease-out as a cubic Bézier, for Easing.BezierSpline.
    readonly property var easeOut: [0, 0, 0.58, 1, 1, 1]
    readonly property var easeInOut: [0.42, 0, 0.58, 1, 1, 1]

    // A colour with another opacity.
    function withAlpha(color, alpha) {
        return Qt.rgba(color.r, color.g, color.b, alpha)
    }

    // How far a spring of the given damping fraction overshoots, as Easing.OutBack's overshoot:
    // springs are drawn as an ease-out-back curve over their response time.
    function springOvershoot(dampingFraction) {
        return Math.max(0, (1 - dampingFraction) * 2.4)
    }
}
