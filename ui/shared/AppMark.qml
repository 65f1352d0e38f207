import QtQuick
import Nivora

// The product mark: the logo and "NIVORA".
Row {
    id: mark
    objectName: "appMark"
    property bool compact: false

    spacing: compact ? 8 : 11
    Accessible.role: Accessible.StaticText
    Accessible.name: "Nivora Darodo"

    Image {
        objectName: "appMarkLogo"
        anchors.verticalCenter: parent.verticalCenter
        source: "assets/nivora_logo.svg"
        width: mark.compact ? 28 : 34
        height: width
        sourceSize: Qt.size(width * 2, height * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        Accessible.ignored: true
    }
    Text {
        objectName: "appMarkText"
        anchors.verticalCenter: parent.verticalCenter
        text: "NIVORA"
        color: DesignSystem.primaryText
        font.family: DesignSystem.fontFamily
        font.pixelSize: mark.compact ? 12 : 14
        font.weight: Font.DemiBold
        font.letterSpacing: mark.compact ? 1.4 : 1.8
        Accessible.ignored: true
    }
}
