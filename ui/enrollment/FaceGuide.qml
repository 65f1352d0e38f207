import QtQuick
import Qt5Compat.GraphicalEffects
import Nivora

// The framing overlay over the live camera: corner brackets that brighten once a face is ready
// and pulse once for every accepted sample.
Item {
    id: guide
    objectName: "faceGuide"
    property color tint: DesignSystem.accent
    property bool isFaceReady: false
    property int captureEvent: 0
    property bool reduceMotion: false
    readonly property bool flash: pulse.active

    width: 184
    height: 232
    Accessible.ignored: true

    MainQueuePulse {
        id: pulse
        objectName: "faceGuidePulse"
        duration: 0.22
    }
    onCaptureEventChanged: {
        if (!reduceMotion)
            pulse.trigger()
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 10
        radius: 70
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.16)
    }

    FaceTargetShape {
        id: target
        objectName: "faceTarget"
        anchors.fill: parent
        color: guide.tint
        lineWidth: guide.isFaceReady ? 2.5 : 1.5
        scale: guide.flash ? 1.035 : 1
        Behavior on scale {
            enabled: !guide.reduceMotion
            NumberAnimation { duration: 240; easing.type: Easing.OutBack; easing.overshoot: DesignSystem.springOvershoot(0.62) }
        }
        layer.enabled: true
        layer.effect: Glow {
            transparentBorder: true
            color: DesignSystem.withAlpha(guide.tint, guide.isFaceReady ? 0.42 : 0.14)
            radius: guide.isFaceReady ? 10 : 4
            samples: 21
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 7
        opacity: guide.isFaceReady ? 0.9 : 0.58
        Behavior on opacity {
            enabled: !guide.reduceMotion
            NumberAnimation { duration: 280; easing.type: Easing.OutBack; easing.overshoot: DesignSystem.springOvershoot(0.72) }
        }
        SymbolImage {
            objectName: "faceGuideSymbol"
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: guide.isFaceReady ? "checkmark" : "faceid"
            size: guide.isFaceReady ? 14 : 24
            weight: "light"
            color: "white"
        }
        NivoraText {
            objectName: "faceGuideText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: guide.isFaceReady ? "Hold still" : "Centre your face"
            color: "white"
            font.pixelSize: 9
            font.weight: Font.Medium
        }
    }
}
