import QtQuick
import Nivora

// A small capsule that states a privacy fact, in upper case, beside a lock.
Rectangle {
    id: badge
    objectName: "privacyBadge"
    property string text: ""

    implicitWidth: row.implicitWidth + 22
    implicitHeight: 30
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.045)
    border.width: 1
    border.color: DesignSystem.stroke
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "lock.fill"
            size: 10
            weight: "semibold"
            color: DesignSystem.secondaryText
        }
        Text {
            id: label
            objectName: "privacyBadgeText"
            anchors.verticalCenter: parent.verticalCenter
            text: badge.text.toUpperCase()
            color: DesignSystem.secondaryText
            font.family: DesignSystem.fontFamily
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
        }
    }
}
