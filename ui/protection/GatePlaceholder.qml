import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Nivora

// The gate panel's screen in this build: it names the locked application and offers the way
// back to the other applications. Face verification and the password fallback arrive with the
// gate screen proper.
Rectangle {
    id: screen
    objectName: "gatePlaceholder"
    required property GateScreenBridge gate

    color: DesignSystem.background

    RadialGradient {
        anchors.fill: parent
        horizontalRadius: 430
        verticalRadius: 430
        gradient: Gradient {
            GradientStop { position: 0.0; color: DesignSystem.withAlpha(DesignSystem.accent, 0.10) }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: 18

        AppMark {
            compact: true
            opacity: 0.72
        }
        Item { Layout.fillWidth: true }
        NivoraSecondaryButton {
            objectName: "gateLeaveButton"
            text: "Back to other apps"
            symbol: "arrow.left"
            Accessible.description: "Keeps this app locked and returns to your previous app"
            onClicked: screen.gate.leave()
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 86
            Layout.preferredHeight: 86
            radius: 26
            color: Qt.rgba(1, 1, 1, 0.08)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.12)
            ApplicationIconImage {
                id: icon
                objectName: "gateApplicationIcon"
                anchors.fill: parent
                anchors.margins: 17
                icon: screen.gate.applicationIcon
            }
            SymbolImage {
                anchors.centerIn: parent
                visible: !icon.valid
                symbol: "lock.fill"
                size: 30
                weight: "light"
                color: DesignSystem.secondaryText
            }
        }
        Text {
            objectName: "gateApplicationName"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            text: screen.gate.applicationName
            color: DesignSystem.primaryText
            font.family: DesignSystem.fontFamily
            font.pixelSize: 28
            font.weight: Font.Medium
            font.letterSpacing: -1.2
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: "Nivora is protecting this app"
            color: DesignSystem.secondaryText
            font.family: DesignSystem.fontFamily
            font.pixelSize: 12
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 26
            implicitWidth: status.implicitWidth + 28
            implicitHeight: 36
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.05)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.09)
            Row {
                id: status
                anchors.centerIn: parent
                spacing: 9
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "lock.fill"
                    size: 13
                    weight: "medium"
                    color: DesignSystem.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Locked · press Esc to go back"
                    color: DesignSystem.secondaryText
                    font.family: DesignSystem.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
            }
        }
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 26
        text: "Authentication required · app privacy layer · system login is unchanged"
        color: DesignSystem.tertiaryText
        font.family: DesignSystem.fontFamily
        font.pixelSize: 10
        font.weight: Font.Medium
    }
}
