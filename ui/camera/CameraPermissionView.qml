import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Nivora

// Shown in place of the enrolment workspace while the program has no camera access: asks for it
// (permission not yet decided), or sends the user to the settings (access denied or restricted).
Rectangle {
    id: view
    objectName: "cameraPermissionView"

    // A CameraAccess value.
    property int permission: CameraAccess.NotDetermined
    // The "ALLOW CAMERA ACCESS" button was pressed.
    signal request()

    readonly property bool asksForAccess: permission === CameraAccess.NotDetermined

    color: DesignSystem.background
    implicitWidth: 860
    implicitHeight: 640

    // A soft accent glow behind the panel: a 420-point disc, blurred.
    RadialGradient {
        anchors.fill: parent
        horizontalRadius: 310
        verticalRadius: 310
        gradient: Gradient {
            GradientStop { position: 0.0; color: DesignSystem.withAlpha(DesignSystem.accent, 0.09) }
            GradientStop { position: 0.3; color: DesignSystem.withAlpha(DesignSystem.accent, 0.075) }
            GradientStop { position: 0.5; color: DesignSystem.withAlpha(DesignSystem.accent, 0.03) }
            GradientStop { position: 0.68; color: DesignSystem.withAlpha(DesignSystem.accent, 0.0) }
        }
    }

    GlassPanel {
        id: panel
        objectName: "cameraPermissionPanel"
        anchors.centerIn: parent
        cornerRadius: 30
        padding: 44
        width: Math.min(560, implicitWidth, view.width - 32)

        contentItem: ColumnLayout {
            spacing: 0

            Item {
                objectName: "cameraPermissionSeal"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 76
                Layout.preferredHeight: 76
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: DesignSystem.surfaceStrong
                    border.width: 1
                    border.color: DesignSystem.strokeStrong
                }
                SymbolImage {
                    objectName: "cameraPermissionSymbol"
                    anchors.centerIn: parent
                    symbol: view.asksForAccess ? "camera.fill" : "camera.slash.fill"
                    size: 28
                    weight: "medium"
                    color: DesignSystem.accent
                }
            }

            Text {
                objectName: "cameraPermissionEyebrow"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                text: view.asksForAccess ? "CAMERA ACCESS" : "CAMERA IS OFF"
                color: DesignSystem.secondaryText
                font.family: DesignSystem.fontFamily
                font.pixelSize: 11
                font.weight: Font.DemiBold
                font.letterSpacing: 1.5
            }

            Text {
                objectName: "cameraPermissionTitle"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 13
                horizontalAlignment: Text.AlignHCenter
                text: view.asksForAccess ? "See you.\nSave nothing." : "One permission\nneeds your attention."
                color: DesignSystem.primaryText
                font.family: DesignSystem.fontFamily
                font.pixelSize: 30
                font.weight: Font.Medium
                font.letterSpacing: -1.4
            }

            Text {
                objectName: "cameraPermissionBody"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                Layout.maximumWidth: 430
                Layout.preferredWidth: Math.min(430, implicitWidth)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                lineHeightMode: Text.FixedHeight
                lineHeight: 19
                text: view.asksForAccess
                      ? "Nivora uses the camera to find your face. Frames stay in memory and no photo or video is saved."
                      : "Enable camera access for Nivora Darodo in your system settings, then return here to continue."
                color: DesignSystem.secondaryText
                font.family: DesignSystem.fontFamily
                font.pixelSize: 12
            }

            NivoraPrimaryButton {
                objectName: "cameraPermissionButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 28
                Layout.fillWidth: false
                Layout.preferredWidth: 330
                text: view.asksForAccess ? "ALLOW CAMERA ACCESS" : "OPEN PRIVACY SETTINGS"
                onClicked: {
                    if (view.asksForAccess)
                        view.request()
                    else
                        PrivacySettings.openCameraSettings()
                }
            }

            PrivacyBadge {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                text: "On-device processing"
            }
        }
    }
}
