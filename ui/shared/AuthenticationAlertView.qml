import QtQuick
import QtQuick.Layouts
import Nivora

// The alert of a protection change that was not authorised: title, message and one button.
Rectangle {
    id: alert
    objectName: "authenticationAlertView"
    required property AuthenticationAlert model

    color: DesignSystem.backgroundRaised
    implicitWidth: 440
    implicitHeight: body.implicitHeight + 2 * 28
    focus: true
    Keys.onEscapePressed: alert.model.dismiss()
    Keys.onReturnPressed: alert.model.dismiss()
    Keys.onEnterPressed: alert.model.dismiss()

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: 28
        spacing: 0

        RowLayout {
            spacing: 14
            Item {
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                Layout.alignment: Qt.AlignTop
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: DesignSystem.withAlpha(DesignSystem.warning, 0.12)
                    border.width: 1
                    border.color: DesignSystem.withAlpha(DesignSystem.warning, 0.3)
                }
                SymbolImage {
                    anchors.centerIn: parent
                    symbol: "lock.shield"
                    size: 19
                    weight: "medium"
                    color: DesignSystem.warning
                    Accessible.ignored: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "authenticationAlertTitle"
                    Layout.fillWidth: true
                    text: alert.model.title
                    color: DesignSystem.primaryText
                    font.family: DesignSystem.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "authenticationAlertMessage"
                    Layout.fillWidth: true
                    text: alert.model.message
                    color: DesignSystem.secondaryText
                    font.family: DesignSystem.fontFamily
                    font.pixelSize: 12
                    lineHeight: 1.25
                    wrapMode: Text.Wrap
                }
            }
        }

        NivoraSecondaryButton {
            objectName: "authenticationAlertButton"
            Layout.topMargin: 24
            Layout.alignment: Qt.AlignRight
            Layout.minimumWidth: 96
            text: alert.model.buttonTitle
            focusPolicy: Qt.NoFocus
            onClicked: alert.model.dismiss()
        }
    }
}
