import QtQuick
import Nivora

// A small arc that turns while something is under way; it stands still with Reduce Motion.
Item {
    id: spinner
    objectName: "activitySpinner"
    property color color: DesignSystem.primaryText
    property real size: 16
    property bool running: visible

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Indicator
    Accessible.name: "In progress"

    StrokedArc {
        id: arc
        anchors.fill: parent
        from: 0.05
        to: 0.78
        lineWidth: Math.max(1.5, spinner.size / 9)
        color: spinner.color
    }
    NumberAnimation {
        target: arc
        property: "rotation"
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: spinner.running && !Motion.reduced
        onRunningChanged: if (!running) arc.rotation = 0
    }
}
