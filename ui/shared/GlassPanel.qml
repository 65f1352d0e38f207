import QtQuick
import QtQuick.Templates as T
import Nivora

// The glass treatment: a translucent rounded surface behind the content and a hairline outline
// over it. Give it a contentItem and a padding.
T.Control {
    id: panel
    objectName: "glassPanel"
    property real cornerRadius: 30

    implicitWidth: leftPadding + rightPadding + (contentItem ? contentItem.implicitWidth : 0)
    implicitHeight: topPadding + bottomPadding + (contentItem ? contentItem.implicitHeight : 0)

    background: Rectangle {
        radius: panel.cornerRadius
        color: DesignSystem.surface
    }

    Rectangle {
        objectName: "glassPanelOutline"
        anchors.fill: parent
        z: 1
        radius: panel.cornerRadius
        color: "transparent"
        border.width: 1
        border.color: DesignSystem.stroke
    }
}
