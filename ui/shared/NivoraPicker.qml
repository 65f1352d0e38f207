import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Nivora

// A menu-style picker: a capsule showing the chosen title; pressing it lists every choice below
// it. `chosen(index)` asks for a choice; `currentIndex` shows the model's value.
T.AbstractButton {
    id: picker
    property var titles: []
    property int currentIndex: 0
    property bool expanded: false
    signal chosen(int index)

    focusPolicy: Qt.StrongFocus
    implicitHeight: 32
    implicitWidth: 200
    Accessible.role: Accessible.ComboBox
    Accessible.name: text
    Accessible.description: titles[currentIndex] || ""

    onClicked: expanded = !expanded
    Keys.onEscapePressed: event => { if (expanded) { expanded = false; event.accepted = true } else event.accepted = false }
    onActiveFocusChanged: if (!activeFocus) expanded = false

    background: Rectangle {
        radius: 10
        color: picker.down ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(1, 1, 1, 0.055)
        border.width: 1
        border.color: DesignSystem.stroke
    }
    contentItem: RowLayout {
        spacing: 8
        NivoraText {
            objectName: "pickerTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            text: picker.titles[picker.currentIndex] || ""
            font.pixelSize: 11
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        SymbolImage {
            Layout.rightMargin: 10
            symbol: "chevron.up.chevron.down"
            size: 10
            weight: "semibold"
            color: DesignSystem.secondaryText
        }
    }

    Rectangle {
        id: list
        objectName: "pickerList"
        visible: picker.expanded
        z: 50
        y: picker.height + 4
        width: picker.width
        height: options.implicitHeight + 8
        radius: 10
        color: DesignSystem.backgroundRaised
        border.width: 1
        border.color: DesignSystem.strokeStrong
        Column {
            id: options
            x: 4
            y: 4
            width: parent.width - 8
            Repeater {
                model: picker.titles
                Rectangle {
                    id: option
                    objectName: "pickerOption"
                    required property string modelData
                    required property int index
                    width: options.width
                    height: 28
                    radius: 7
                    color: hover.containsMouse ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        spacing: 6
                        SymbolImage {
                            symbol: "checkmark"
                            size: 9
                            weight: "bold"
                            color: DesignSystem.success
                            opacity: option.index === picker.currentIndex ? 1 : 0
                        }
                        NivoraText {
                            Layout.fillWidth: true
                            text: option.modelData
                            font.pixelSize: 11
                        }
                    }
                    MouseArea {
                        id: hover
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            picker.expanded = false
                            picker.chosen(option.index)
                        }
                    }
                }
            }
        }
    }
}
