import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Nivora

// The home screen's illustration: a ring whose arc orbits slowly, green once a face profile exists.
Item {
    id: visual
    objectName: "securityVisual"
    property bool hasProfile: false
    property bool reduceMotion: false
    property bool compact: false
    readonly property bool orbiting: !reduceMotion && visible

    Accessible.role: Accessible.Graphic
    Accessible.name: hasProfile ? "Face profile ready" : "Face profile setup required"

    readonly property real side: Math.max(0, Math.min(width, height) - 2 * (compact ? 4 : 22))
    readonly property color tint: hasProfile ? DesignSystem.success : DesignSystem.accent
    readonly property real inset: compact ? 20 : 34

    Item {
        id: square
        anchors.centerIn: parent
        width: visual.side
        height: visual.side

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 1
            border.color: DesignSystem.stroke
        }
        StrokedArc {
            id: arc
            objectName: "securityArc"
            anchors.fill: parent
            from: 0.05
            to: visual.hasProfile ? 0.82 : 0.3
            lineWidth: 2
            color: visual.tint
            layer.enabled: true
            layer.effect: Glow {
                transparentBorder: true
                color: DesignSystem.withAlpha(visual.tint, 0.3)
                radius: 12
                samples: 25
            }
        }
        NumberAnimation {
            id: orbit
            objectName: "securityOrbit"
            target: arc
            property: "rotation"
            from: 0
            to: 360
            duration: 18000
            loops: Animation.Infinite
            running: visual.orbiting
            onRunningChanged: if (!running) arc.rotation = 0
        }
        Rectangle {
            id: disc
            anchors.fill: parent
            anchors.margins: visual.inset
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.54)
            Rectangle {
                anchors.fill: parent
                anchors.margins: visual.inset
                radius: width / 2
                color: "transparent"
                border.width: 1
                border.color: DesignSystem.strokeStrong
            }
        }
        ColumnLayout {
            anchors.centerIn: parent
            spacing: visual.compact ? 5 : 12
            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: visual.compact ? 48 : 84
                Layout.preferredHeight: Layout.preferredWidth
                source: "../shared/assets/nivora_logo.svg"
                sourceSize: Qt.size(168, 168)
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
            NivoraText {
                objectName: "securityCaption"
                Layout.alignment: Qt.AlignHCenter
                horizontalAlignment: Text.AlignHCenter
                text: visual.hasProfile ? "IDENTITY / LOCAL" : "AWAITING / PROFILE"
                color: DesignSystem.secondaryText
                font.pixelSize: visual.compact ? 8 : 10
                font.weight: Font.DemiBold
                font.letterSpacing: 1.1
            }
        }
    }
}
