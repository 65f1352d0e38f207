import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Nivora

// The main window's home: whether a face profile is stored, the way to enrolment, the protected
// apps and the face-check demonstration, profile reset, and the program's error messages.
Rectangle {
    id: home
    objectName: "homeScreen"
    required property AppBridge app

    property bool showingEnrollment: false
    property bool enrollAfterSettingsDismiss: false
    property bool confirmingProfileReset: false

    readonly property bool hasProfile: app.hasProfile
    readonly property bool isWide: width >= 960
    readonly property bool sheetShown: enrollmentSheet.isShown || safeLockSheet.isShown || settingsSheet.isShown
    readonly property bool alertShown: errorAlert.presented || resetAlert.presented

    color: DesignSystem.background
    implicitWidth: 1080
    implicitHeight: 720

    Component.onCompleted: app.startProtectionMonitoring()

    // Quitting asks for the password (the program decides); closing only closes the window.
    Shortcut {
        sequences: [StandardKey.Quit]
        onActivated: home.app.quit()
    }
    Shortcut {
        sequences: [StandardKey.Close]
        enabled: home.Window.window !== null
        onActivated: home.Window.window.close()
    }

    // The window's default action.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: !home.sheetShown && !home.alertShown
        onActivated: primaryButton.clicked()
    }

    // Ambient light: a blurred accent disc up to the right, a faint vertical shade over all.
    Item {
        anchors.fill: parent
        Accessible.ignored: true
        RadialGradient {
            x: home.width / 2 + 360 - 270 - 120
            y: home.height / 2 - 240 - 270 - 120
            width: 540 + 240
            height: 540 + 240
            gradient: Gradient {
                GradientStop { position: 0.0; color: DesignSystem.withAlpha(DesignSystem.accent, 0.08) }
                GradientStop { position: 0.35; color: DesignSystem.withAlpha(DesignSystem.accent, 0.06) }
                GradientStop { position: 0.5; color: DesignSystem.withAlpha(DesignSystem.accent, 0.0) }
            }
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.018) }
                GradientStop { position: 0.5; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.16) }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "homeHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 36
            Layout.rightMargin: 36
            Layout.topMargin: 24
            Layout.bottomMargin: 12
            spacing: 12
            AppMark {}
            Item { Layout.fillWidth: true }
            NivoraSecondaryButton {
                objectName: "headerProtectedAppsButton"
                text: "Protected apps"
                symbol: "square.grid.2x2"
                onClicked: home.app.isProtectionSettingsPresented = true
            }
            PrivacyBadge { text: "On-device only" }
        }

        Item {
            id: mainArea
            Layout.fillWidth: true
            Layout.fillHeight: true

            RowLayout {
                objectName: "wideLayout"
                visible: home.isWide
                anchors.centerIn: parent
                width: Math.min(1080, mainArea.width) - 96
                spacing: 64
                Loader {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 530
                    Layout.alignment: Qt.AlignVCenter
                    active: home.isWide
                    sourceComponent: hero
                }
                SecurityVisual {
                    Layout.preferredWidth: 380
                    Layout.maximumWidth: 380
                    Layout.preferredHeight: 380
                    Layout.alignment: Qt.AlignVCenter
                    visible: home.isWide
                    hasProfile: home.hasProfile
                    reduceMotion: Motion.reduced
                    compact: false
                }
            }

            ColumnLayout {
                objectName: "narrowLayout"
                visible: !home.isWide
                anchors.centerIn: parent
                width: Math.min(590, mainArea.width - 80)
                spacing: 30
                SecurityVisual {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 150
                    Layout.preferredHeight: 150
                    visible: !home.isWide
                    hasProfile: home.hasProfile
                    reduceMotion: true
                    compact: true
                }
                Loader {
                    Layout.fillWidth: true
                    active: !home.isWide
                    sourceComponent: hero
                }
            }
        }

        RowLayout {
            objectName: "homeFooter"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 24
            spacing: 8
            Accessible.role: Accessible.StaticText
            Accessible.name: footerText.text
            SymbolImage {
                symbol: "info.circle"
                size: 10
                weight: "medium"
                color: DesignSystem.tertiaryText
            }
            NivoraText {
                id: footerText
                text: "APP PROTECTION WORKS WHILE NIVORA IS RUNNING — SYSTEM LOGIN IS UNCHANGED"
                color: DesignSystem.tertiaryText
                font.pixelSize: 10
                font.weight: Font.Medium
                font.letterSpacing: 0.6
            }
        }
    }

    // The primary action, wherever the hero is laid out.
    QtObject {
        id: primaryButton
        function clicked() {
            if (home.hasProfile)
                home.app.isProtectionSettingsPresented = true
            else
                home.showingEnrollment = true
        }
    }

    Component {
        id: hero
        ColumnLayout {
            objectName: "hero"
            spacing: 0

            RowLayout {
                spacing: 9
                Accessible.role: Accessible.StaticText
                Accessible.name: statusText.text
                Rectangle {
                    objectName: "statusDot"
                    width: 7
                    height: 7
                    radius: 3.5
                    color: home.hasProfile ? DesignSystem.success : DesignSystem.warning
                    layer.enabled: true
                    layer.effect: Glow {
                        transparentBorder: true
                        color: DesignSystem.withAlpha(home.hasProfile ? DesignSystem.success : DesignSystem.warning, 0.5)
                        radius: 5
                        samples: 11
                    }
                }
                NivoraText {
                    id: statusText
                    objectName: "heroStatus"
                    text: home.hasProfile ? "FACE PROFILE READY" : "SETUP REQUIRED"
                    color: DesignSystem.secondaryText
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1.2
                }
            }
            NivoraText {
                objectName: "heroHeadline"
                Layout.topMargin: 22
                Layout.fillWidth: true
                text: home.hasProfile ? "Private apps,\none nivora away." : "Your face stays\non this computer."
                wrapMode: Text.WordWrap
                font.pixelSize: 46
                font.weight: Font.Medium
                font.letterSpacing: -2.3
            }
            NivoraText {
                objectName: "heroBody"
                Layout.topMargin: 20
                Layout.fillWidth: true
                text: home.hasProfile
                      ? "Choose which apps Nivora should cover. Open them with face and blink verification, or use the computer’s fingerprint and password fallback."
                      : "Create a private profile from five guided samples. Only derived face representations are stored securely."
                wrapMode: Text.WordWrap
                color: DesignSystem.secondaryText
                font.pixelSize: 15
                lineHeightMode: Text.FixedHeight
                lineHeight: 23
            }
            NivoraPrimaryButton {
                objectName: "heroPrimaryButton"
                Layout.topMargin: 30
                text: home.hasProfile ? "MANAGE PROTECTED APPS" : "SET UP FACE PROFILE"
                trailingSymbol: "arrow.up.right"
                onClicked: primaryButton.clicked()
            }
            RowLayout {
                objectName: "heroSecondaryRow"
                visible: home.hasProfile
                Layout.topMargin: 12
                Layout.fillWidth: true
                spacing: 10
                NivoraSecondaryButton {
                    objectName: "tryFaceCheckButton"
                    text: "TRY FACE CHECK"
                    onClicked: home.app.isSafeLockPresented = true
                }
                NivoraSecondaryButton {
                    objectName: "reenrolButton"
                    text: "RE-ENROL"
                    onClicked: home.showingEnrollment = true
                }
                NivoraDestructiveButton {
                    objectName: "resetProfileButton"
                    text: "RESET PROFILE"
                    onClicked: home.confirmingProfileReset = true
                }
                Item { Layout.fillWidth: true }
            }
        }
    }

    Sheet {
        id: enrollmentSheet
        objectName: "enrollmentSheet"
        presented: home.showingEnrollment
        content: EnrollmentView {
            app: home.app
            onDismissRequested: home.showingEnrollment = false
        }
        onDismissed: home.app.refreshProfile()
    }

    Sheet {
        id: safeLockSheet
        objectName: "safeLockSheet"
        presented: home.app.isSafeLockPresented
        content: PrototypeLockView {
            app: home.app
            onDismissRequested: home.app.isSafeLockPresented = false
        }
    }

    Sheet {
        id: settingsSheet
        objectName: "settingsSheet"
        presented: home.app.isProtectionSettingsPresented
        content: ProtectionSettingsView {
            app: home.app
            hasFaceProfile: home.hasProfile
            onDismissRequested: home.app.isProtectionSettingsPresented = false
            onRequestEnrollment: {
                home.enrollAfterSettingsDismiss = true
                home.app.isProtectionSettingsPresented = false
            }
        }
        onDismissed: {
            if (home.enrollAfterSettingsDismiss) {
                home.enrollAfterSettingsDismiss = false
                home.showingEnrollment = true
            }
        }
    }

    NivoraAlert {
        id: errorAlert
        objectName: "errorAlert"
        presented: home.app.errorMessage !== ""
        title: "Nivora Darodo"
        message: home.app.errorMessage
        cancelText: "OK"
        onCancelled: home.app.clearErrorMessage()
    }

    NivoraAlert {
        id: resetAlert
        objectName: "resetAlert"
        presented: home.confirmingProfileReset
        title: "Reset face profile?"
        message: "This permanently removes the enrolled face representations from this computer. You can enrol again at any time."
        cancelText: "Cancel"
        destructiveText: "Reset Profile"
        onCancelled: home.confirmingProfileReset = false
        onDestructiveChosen: {
            home.confirmingProfileReset = false
            home.app.resetProfile()
        }
    }
}
