import QtQuick
import QtQuick.Layouts
import Nivora

// One line of the enrolment's step list.
RowLayout {
    id: row
    property int number: 1
    property string title: ""
    property bool isComplete: false
    property bool isCurrent: false

    spacing: 11
    Layout.minimumHeight: 32
    implicitHeight: Math.max(32, badge.height)
    Accessible.role: Accessible.StaticText
    Accessible.name: "Step " + number + ": " + title + ", " + (isComplete ? "complete" : (isCurrent ? "current" : "upcoming"))

    Rectangle {
        id: badge
        objectName: "stepBadge"
        Layout.preferredWidth: 22
        Layout.preferredHeight: 22
        radius: 11
        color: row.isComplete ? DesignSystem.success : (row.isCurrent ? DesignSystem.accent : Qt.rgba(1, 1, 1, 0.07))
        Accessible.ignored: true
        SymbolImage {
            anchors.centerIn: parent
            visible: row.isComplete
            symbol: "checkmark"
            size: 8
            weight: "bold"
            color: Qt.rgba(0, 0, 0, 0.84)
        }
        NivoraText {
            anchors.centerIn: parent
            visible: !row.isComplete
            text: (row.number < 10 ? "0" : "") + row.number
            color: row.isCurrent ? Qt.rgba(0, 0, 0, 0.84) : DesignSystem.tertiaryText
            font.pixelSize: 8
            font.weight: Font.Bold
        }
    }
    NivoraText {
        objectName: "stepTitle"
        text: row.title
        color: (row.isComplete || row.isCurrent) ? DesignSystem.withAlpha(DesignSystem.primaryText, 0.88) : DesignSystem.tertiaryText
        font.pixelSize: 10
        font.weight: row.isCurrent ? Font.DemiBold : Font.Medium
        Accessible.ignored: true
    }
    Item { Layout.fillWidth: true }
}
