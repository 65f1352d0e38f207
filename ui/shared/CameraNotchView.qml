import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Nivora

// The camera-notch status panel: what a running face check is doing, shown at the top edge of
// the screen. A pure view: it is fed values and calls nothing.
Item {
    id: notch
    objectName: "cameraNotch"

    enum Style { Floating, ScreenEdge }

    property string title: ""
    property string detail: ""
    property string symbol: "faceid"
    property color tint: DesignSystem.accent
    // Optional integers: absent (undefined or null) unless the caller counts steps.
    property var completedSteps: undefined
    property var totalSteps: undefined
    property int eventID: 0
    property bool isActive: false
    property int style: CameraNotchView.Style.Floating

    readonly property bool reduceMotion: Motion.reduced
    readonly property bool flash: pulse.active
    // The arc turns while the check is active and the panel shown, unless motion is reduced.
    readonly property bool scanning: isActive && !reduceMotion && visible
    readonly property bool showsSteps: isCount(completedSteps) && isCount(totalSteps)
    readonly property bool screenEdge: style === CameraNotchView.Style.ScreenEdge

    function isCount(value) {
        return value !== undefined && value !== null && !isNaN(value)
    }

    implicitWidth: screenEdge ? 410 : 420
    implicitHeight: screenEdge ? 112 : 76
    width: implicitWidth
    height: implicitHeight

    Accessible.role: Accessible.StaticText
    Accessible.name: title + ", " + detail

    MainQueuePulse {
        id: pulse
        objectName: "notchPulse"
        duration: 0.24
    }
    onEventIDChanged: {
        if (!reduceMotion)
            pulse.trigger()
    }

    // The whole panel grows by 1.2 % while it pulses.
    scale: flash ? 1.012 : 1
    Behavior on scale {
        enabled: !notch.reduceMotion
        NumberAnimation { duration: 300; easing.type: Easing.OutBack; easing.overshoot: DesignSystem.springOvershoot(0.72) }
    }

    readonly property real outlineOpacity: screenEdge ? (flash ? 0.42 : 0.1) : (flash ? 0.55 : 0.16)
    property real shownOutlineOpacity: outlineOpacity
    Behavior on shownOutlineOpacity {
        enabled: !notch.reduceMotion
        NumberAnimation { duration: 300; easing.type: Easing.OutBack; easing.overshoot: DesignSystem.springOvershoot(0.72) }
    }

    ScreenEdgeNotchShape {
        id: edgeBackground
        objectName: "notchScreenEdgeBackground"
        anchors.fill: parent
        visible: notch.screenEdge
        radius: 22
        fillColor: "black"
        strokeColor: DesignSystem.withAlpha(notch.tint, notch.shownOutlineOpacity)
        lineWidth: 1
        layer.enabled: visible
        layer.effect: DropShadow {
            transparentBorder: true
            color: Qt.rgba(0, 0, 0, 0.48)
            radius: 22
            samples: 45
            verticalOffset: 12
        }
    }

    Rectangle {
        id: floatingBackground
        objectName: "notchFloatingBackground"
        anchors.fill: parent
        visible: !notch.screenEdge
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.94)
        border.width: 1
        border.color: DesignSystem.withAlpha(notch.tint, notch.shownOutlineOpacity)
        layer.enabled: visible
        layer.effect: DropShadow {
            transparentBorder: true
            color: Qt.rgba(0, 0, 0, 0.36)
            radius: 18
            samples: 37
            verticalOffset: 8
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: notch.screenEdge ? 22 : 18
        anchors.rightMargin: notch.screenEdge ? 22 : 18
        anchors.topMargin: notch.screenEdge ? 28 : 0
        spacing: 14

        Item {
            id: glyph
            objectName: "notchGlyph"
            Layout.preferredWidth: 42
            Layout.preferredHeight: 42
            Accessible.ignored: true

            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 40
                radius: 20
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.12)
            }
            StrokedArc {
                id: arc
                objectName: "notchArc"
                anchors.centerIn: parent
                width: 41.5
                height: 41.5
                from: 0.08
                to: 0.72
                lineWidth: 1.5
                color: notch.tint
                layer.enabled: true
                layer.effect: Glow {
                    transparentBorder: true
                    color: DesignSystem.withAlpha(notch.tint, 0.45)
                    radius: 6
                    samples: 13
                }
            }
            NumberAnimation {
                id: spin
                objectName: "notchSpin"
                target: arc
                property: "rotation"
                from: 0
                to: 360
                duration: 2400
                loops: Animation.Infinite
                running: notch.scanning
                // Stopping leaves the arc where it stood; it rests upright instead and turns
                // again from there.
                onRunningChanged: if (!running) arc.rotation = 0
            }
            SymbolImage {
                objectName: "notchSymbol"
                anchors.centerIn: parent
                symbol: notch.symbol
                size: 17
                weight: "medium"
                color: notch.tint
                scale: notch.flash ? 1.12 : 1
                Behavior on scale {
                    enabled: !notch.reduceMotion
                    NumberAnimation { duration: 300; easing.type: Easing.OutBack; easing.overshoot: DesignSystem.springOvershoot(0.72) }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 4

            FadingText {
                objectName: "notchTitle"
                Layout.fillWidth: true
                text: notch.title.toUpperCase()
                color: DesignSystem.primaryText
                font.family: DesignSystem.fontFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
                font.letterSpacing: 0.5
                elide: Text.ElideRight
            }
            FadingText {
                objectName: "notchDetail"
                Layout.fillWidth: true
                text: notch.detail
                color: Qt.rgba(1, 1, 1, 0.5)
                font.family: DesignSystem.fontFamily
                font.pixelSize: 10
                font.weight: Font.Medium
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        Item {
            // At least 8 more points between the texts and the status.
            Layout.preferredWidth: 8
        }

        Rectangle {
            id: dot
            objectName: "notchStatusDot"
            visible: !notch.showsSteps
            Layout.preferredWidth: 6
            Layout.preferredHeight: 6
            Layout.alignment: Qt.AlignVCenter
            radius: 3
            color: notch.tint
            opacity: notch.isActive ? 1 : 0.65
            Accessible.ignored: true
            layer.enabled: visible
            layer.effect: Glow {
                transparentBorder: true
                color: DesignSystem.withAlpha(notch.tint, 0.8)
                radius: 5
                samples: 11
            }
        }

        Row {
            id: steps
            objectName: "notchSteps"
            visible: notch.showsSteps
            Layout.alignment: Qt.AlignVCenter
            spacing: 5
            Accessible.role: Accessible.StaticText
            Accessible.name: notch.showsSteps
                             ? Math.floor(notch.completedSteps) + " of " + Math.floor(notch.totalSteps) + " samples captured"
                             : ""

            Repeater {
                model: notch.showsSteps ? Math.max(0, Math.floor(notch.totalSteps)) : 0
                Rectangle {
                    objectName: "notchStep"
                    required property int index
                    readonly property bool completed: index < notch.completedSteps
                    width: completed ? 13 : 5
                    height: 5
                    radius: 2.5
                    color: completed ? notch.tint : Qt.rgba(1, 1, 1, 0.16)
                    Behavior on width {
                        enabled: !notch.reduceMotion
                        NumberAnimation { duration: 280; easing.type: Easing.OutBack; easing.overshoot: DesignSystem.springOvershoot(0.76) }
                    }
                    Behavior on color {
                        enabled: !notch.reduceMotion
                        ColorAnimation { duration: 280 }
                    }
                }
            }
        }
    }
}
