import QtQuick
import Nivora

// A text that fades its new wording in (0.22 s, ease-in-out) whenever it changes; at once with
// Reduce Motion.
Text {
    id: label
    onTextChanged: {
        if (Motion.reduced)
            return
        fade.restart()
    }
    NumberAnimation {
        id: fade
        target: label
        property: "opacity"
        from: 0.25
        to: 1
        duration: 220
        easing.type: Easing.BezierSpline
        easing.bezierCurve: DesignSystem.easeInOut
    }
}
