import QtQuick
import QtQuick.Layouts
import Nivora

// A modal alert drawn over the window: a title, a message and one or two buttons. The cancel
// button (Escape) always exists; a destructive button is shown when it has a text.
Item {
    id: alert
    property bool presented: false
    property string title: ""
    property string message: ""
    property string cancelText: "OK"
    property string destructiveText: ""
    signal cancelled()
    signal destructiveChosen()

    anchors.fill: parent
    visible: presented
    z: 1000

    // Clicks do not reach what lies under the alert.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: alert.presented
        onActivated: alert.cancelled()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: alert.presented
        onActivated: alert.destructiveText !== "" ? alert.destructiveChosen() : alert.cancelled()
    }

    Rectangle {
        objectName: "alertPanel"
        anchors.centerIn: parent
        width: Math.min(400, alert.width - 48)
        height: column.implicitHeight + 48
        radius: 22
        color: DesignSystem.backgroundRaised
        border.width: 1
        border.color: DesignSystem.strokeStrong
        Accessible.role: Accessible.AlertMessage
        Accessible.name: alert.title

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 24
            spacing: 0
            NivoraText {
                objectName: "alertTitle"
                Layout.fillWidth: true
                text: alert.title
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
            }
            NivoraText {
                objectName: "alertMessage"
                Layout.fillWidth: true
                Layout.topMargin: 10
                visible: alert.message !== ""
                text: alert.message
                color: DesignSystem.secondaryText
                wrapMode: Text.WordWrap
                lineHeight: 1.25
            }
            RowLayout {
                Layout.topMargin: 22
                Layout.fillWidth: true
                spacing: 10
                Item { Layout.fillWidth: true }
                NivoraSecondaryButton {
                    objectName: "alertCancelButton"
                    text: alert.cancelText
                    onClicked: alert.cancelled()
                }
                NivoraDestructiveButton {
                    objectName: "alertDestructiveButton"
                    visible: alert.destructiveText !== ""
                    text: alert.destructiveText
                    onClicked: alert.destructiveChosen()
                }
            }
        }
    }
}
