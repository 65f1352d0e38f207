import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Nivora

// The safe-lock demonstration: a lock screen with a clock that runs a real face check (three
// matches, a blink, a final match) and closes itself once it passes. The system stays unlocked.
// Takes the window to full screen while it is shown.
Item {
    id: view
    objectName: "prototypeLockView"
    required property AppBridge app
    readonly property UnlockBridge session: app.makeUnlockSession(view)
    signal dismissRequested()

    readonly property int state: session.state
    readonly property bool unlocked: session.unlocked
    readonly property color stateTint: [DesignSystem.accent, DesignSystem.accent, DesignSystem.warning,
        DesignSystem.accent, DesignSystem.success, DesignSystem.danger][state]
    readonly property string notchTitle: ["Looking for a face", "Face found", "Blink once", "Checking locally",
        "Unlocked", "Not recognized"][state]
    readonly property string notchDetail: state === UnlockStateValue.BlinkOnce ? session.blinkInstruction
        : ["Look toward the camera", "Identity located · hold still", "", "Matching securely on this computer",
           "Face and liveness verified", "Re-center your face to retry"][state]
    readonly property string notchSymbol: ["face.dashed", "faceid", "eye.fill", "faceid", "checkmark", "exclamationmark"][state]
    property date now: new Date()

    function leaveFullScreen() {
        const window = view.Window.window
        if (window && window.visibility === Window.FullScreen)
            window.showNormal()
    }
    function exit() {
        session.stop()
        dismissRequested()
    }

    Component.onCompleted: {
        session.start()
        fullScreenDelay.start(0.15)
    }
    Component.onDestruction: {
        session.stop()
        leaveFullScreen()
    }
    onUnlockedChanged: {
        if (unlocked)
            dismissDelay.start(0.9)
    }

    MainQueueDelay {
        id: fullScreenDelay
        onElapsed: {
            const window = view.Window.window
            if (window)
                window.visibility = window.visibility === Window.FullScreen ? Window.Windowed : Window.FullScreen
        }
    }
    MainQueueDelay {
        id: dismissDelay
        onElapsed: view.dismissRequested()
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: view.exit()
    }

    LockScreenBackground {
        anchors.fill: parent
        glow: view.stateTint
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.topMargin: 18
            AppMark { compact: true; opacity: 0.62 }
            Item { Layout.fillWidth: true }
            NivoraSecondaryButton {
                objectName: "exitSafeLockButton"
                text: "EXIT SAFE LOCK"
                symbol: "xmark"
                Accessible.description: "Returns to the Nivora Darodo home screen"
                onClicked: view.exit()
            }
        }

        ColumnLayout {
            objectName: "lockClock"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 72
            spacing: 9
            Timer {
                interval: 1000 - (view.now.getTime() % 1000)
                running: true
                repeat: true
                onTriggered: view.now = new Date()
            }
            NivoraText {
                objectName: "lockTime"
                Layout.alignment: Qt.AlignHCenter
                text: LockClockFormat.time(view.now)
                font.pixelSize: 94
                font.weight: Font.ExtraLight
                font.letterSpacing: -7
            }
            NivoraText {
                objectName: "lockDate"
                Layout.alignment: Qt.AlignHCenter
                text: LockClockFormat.date(view.now).toLocaleUpperCase()
                color: DesignSystem.secondaryText
                font.pixelSize: 13
                font.weight: Font.Medium
                font.letterSpacing: 0.8
            }
        }

        Item { Layout.fillHeight: true }

        ColumnLayout {
            objectName: "lockState"
            Layout.alignment: Qt.AlignHCenter
            spacing: 17
            Accessible.role: Accessible.StaticText
            Accessible.name: view.unlocked ? "Access confirmed" : "Safe lock active. Look toward the camera above."

            Item {
                objectName: "lockBadge"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 88
                Layout.preferredHeight: 88
                scale: view.unlocked && !Motion.reduced ? 1.08 : 1
                Behavior on scale {
                    enabled: !Motion.reduced
                    NumberAnimation { duration: 350; easing.type: Easing.OutBack; easing.overshoot: DesignSystem.springOvershoot(0.62) }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: Qt.rgba(0, 0, 0, 0.2)
                    border.width: 1
                    border.color: DesignSystem.withAlpha(view.stateTint, 0.25)
                }
                SymbolImage {
                    objectName: "lockSymbol"
                    anchors.centerIn: parent
                    symbol: view.unlocked ? "lock.open.fill" : "lock.fill"
                    size: 29
                    weight: "light"
                    color: view.unlocked ? DesignSystem.success : DesignSystem.primaryText
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 6
                NivoraText {
                    objectName: "lockHeadline"
                    Layout.alignment: Qt.AlignHCenter
                    text: view.unlocked ? "ACCESS CONFIRMED" : "NIVORA SAFE LOCK"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1.4
                }
                NivoraText {
                    objectName: "lockSubtitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: view.unlocked ? "Welcome back" : "Look toward the camera above"
                    color: DesignSystem.secondaryText
                    font.pixelSize: 11
                }
            }
        }

        Item { Layout.fillHeight: true }

        ColumnLayout {
            objectName: "lockPrompt"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 28
            spacing: 13
            Accessible.role: Accessible.StaticText
            Accessible.name: view.unlocked ? "Unlocking" : "Face and blink required"
            SymbolImage {
                Layout.alignment: Qt.AlignHCenter
                symbol: view.unlocked ? "checkmark" : "chevron.up"
                size: 13
                weight: "semibold"
                color: view.unlocked ? DesignSystem.success : DesignSystem.secondaryText
                Accessible.ignored: true
            }
            NivoraText {
                objectName: "lockPromptText"
                Layout.alignment: Qt.AlignHCenter
                text: view.unlocked ? "UNLOCKING" : "FACE + BLINK REQUIRED"
                color: DesignSystem.tertiaryText
                font.pixelSize: 10
                font.weight: Font.DemiBold
                font.letterSpacing: 1.3
                Accessible.ignored: true
            }
            NivoraText {
                Layout.alignment: Qt.AlignHCenter
                text: "LOCAL DEMO · SYSTEM REMAINS UNLOCKED"
                color: DesignSystem.tertiaryText
                font.pixelSize: 9
                font.weight: Font.Medium
                font.letterSpacing: 0.7
                Accessible.ignored: true
            }
        }
    }

    CameraNotchView {
        objectName: "lockNotch"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 0
        title: view.notchTitle
        detail: view.notchDetail
        symbol: view.notchSymbol
        tint: view.stateTint
        eventID: view.state
        isActive: !view.unlocked
        style: CameraNotchView.Style.ScreenEdge
    }
}
