import QtQuick
import Qt5Compat.GraphicalEffects
import Nivora

// The safe lock's backdrop: a dark vertical gradient, a soft glow in the colour of the state, and
// a faint diagonal sheen.
Item {
    id: background
    property color glow: DesignSystem.accent
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0.035, 0.04, 0.052, 1) }
            GradientStop { position: 1.0; color: Qt.rgba(0.018, 0.02, 0.027, 1) }
        }
    }
    RadialGradient {
        id: glowLayer
        objectName: "lockGlow"
        x: (background.width - width) / 2
        y: (background.height - height) / 2 + 160
        width: 720 + 290
        height: 720 + 290
        property color shown: background.glow
        Behavior on shown {
            enabled: !Motion.reduced
            ColorAnimation { duration: 350; easing.type: Easing.BezierSpline; easing.bezierCurve: DesignSystem.easeInOut }
        }
        gradient: Gradient {
            GradientStop { position: 0.0; color: DesignSystem.withAlpha(glowLayer.shown, 0.09) }
            GradientStop { position: 0.45; color: DesignSystem.withAlpha(glowLayer.shown, 0.06) }
            GradientStop { position: 0.75; color: "transparent" }
        }
    }
    LinearGradient {
        anchors.fill: parent
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.025) }
            GradientStop { position: 0.5; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.24) }
        }
    }
}
