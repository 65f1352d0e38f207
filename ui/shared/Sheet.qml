import QtQuick
import Nivora

// A screen presented over the whole window while `presented` is true: its content is made when
// it is presented and destroyed once it has gone, after which `dismissed()` is heard. It fades
// and rises in, and fades out; at once with Reduce Motion.
Item {
    id: sheet
    property bool presented: false
    property Component content
    readonly property Item contentItem: loader.item
    // The content exists (it is shown or still leaving).
    readonly property bool isShown: loader.active
    signal dismissed()

    anchors.fill: parent
    visible: loader.active
    z: 100

    property real shown: 0
    opacity: shown
    Behavior on shown {
        enabled: !Motion.reduced
        NumberAnimation { duration: 240; easing.type: Easing.BezierSpline; easing.bezierCurve: DesignSystem.easeInOut }
    }
    onShownChanged: {
        if (shown === 0 && !presented && loader.active) {
            loader.active = false
            dismissed()
        }
    }
    onPresentedChanged: update()
    Component.onCompleted: update()

    function update() {
        if (presented) {
            loader.active = true
            shown = 1
        } else if (loader.active) {
            shown = 0
            // Already at rest (no animation ran): finish at once.
            if (shown === 0 && loader.active) {
                loader.active = false
                dismissed()
            }
        }
    }

    // Clicks do not reach the screen under the sheet.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }
    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: sheet.content
        transform: Translate { y: (1 - sheet.shown) * 18 }
    }
}
