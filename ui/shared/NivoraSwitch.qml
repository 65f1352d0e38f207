import QtQuick
import QtQuick.Templates as T
import Nivora

// An on/off switch tinted with the success colour. `checked` shows the model's value: a binding
// that the screen keeps, so a change the model refuses snaps back. `toggled(on)` asks for the
// change.
T.AbstractButton {
    id: control
    property bool on: false
    signal toggledTo(bool on)

    checkable: false
    focusPolicy: Qt.StrongFocus
    implicitWidth: 38
    implicitHeight: 22
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: on
    Accessible.name: text

    onClicked: toggledTo(!on)
    Keys.onSpacePressed: toggledTo(!on)

    background: Rectangle {
        radius: height / 2
        color: control.on ? DesignSystem.success : Qt.rgba(1, 1, 1, 0.12)
        border.width: 1
        border.color: control.on ? DesignSystem.withAlpha(DesignSystem.success, 0.6) : DesignSystem.stroke
        Behavior on color {
            enabled: !Motion.reduced
            ColorAnimation { duration: 160 }
        }
    }
    contentItem: Item {
        Rectangle {
            objectName: "switchKnob"
            width: 18
            height: 18
            radius: 9
            y: (parent.height - height) / 2
            x: control.on ? parent.width - width - 2 : 2
            color: "white"
            Behavior on x {
                enabled: !Motion.reduced
                NumberAnimation { duration: 160; easing.type: Easing.BezierSpline; easing.bezierCurve: DesignSystem.easeOut }
            }
        }
    }
    leftPadding: 0
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
}
