import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Nivora

// What the three button styles share: a capsule with a label of text and optional leading and
// trailing symbols; colours and scale follow the pressed state with a 0.16 s ease-out.
T.AbstractButton {
    id: control

    property string symbol: ""
    property string trailingSymbol: ""
    // A small spinner in place of the leading symbol while something is under way.
    property bool busy: false
    property real fontSize: 13
    property real symbolSize: fontSize
    property string symbolWeight: "semibold"
    property int fontWeight: Font.Medium
    property color labelColor: DesignSystem.primaryText
    property color pressedLabelColor: labelColor
    property color fillColor: DesignSystem.surface
    property color pressedFillColor: fillColor
    property color outlineColor: "transparent"
    property real pressedScale: 1
    property real minimumHeight: 44

    // The label's colour as drawn: follows the pressed state through its animation.
    property color currentLabelColor: down ? pressedLabelColor : labelColor
    readonly property color currentFillColor: down ? pressedFillColor : fillColor

    implicitWidth: leftPadding + rightPadding + contentItem.implicitWidth
    implicitHeight: Math.max(minimumHeight, topPadding + bottomPadding + contentItem.implicitHeight)
    leftPadding: 18
    rightPadding: 18
    topPadding: 8
    bottomPadding: 8
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    opacity: enabled ? 1 : 0.42

    Accessible.role: Accessible.Button
    Accessible.name: text

    scale: down ? pressedScale : 1
    Behavior on scale {
        enabled: !Motion.reduced
        NumberAnimation { duration: 160; easing.type: Easing.BezierSpline; easing.bezierCurve: DesignSystem.easeOut }
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        RowLayout {
            id: row
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter
            // With a trailing symbol the label spreads over the button; otherwise it is centred.
            x: control.trailingSymbol !== "" ? 0 : Math.round((parent.width - width) / 2)
            width: control.trailingSymbol !== "" ? parent.width : implicitWidth

            ActivitySpinner {
                objectName: "buttonSpinner"
                visible: control.busy
                size: control.fontSize
                color: control.currentLabelColor
                Accessible.ignored: true
            }
            SymbolImage {
                objectName: "buttonSymbol"
                visible: control.symbol !== "" && !control.busy
                symbol: control.symbol
                size: control.symbolSize
                weight: control.symbolWeight
                color: control.currentLabelColor
                Accessible.ignored: true
            }
            Text {
                objectName: "buttonLabel"
                text: control.text
                color: control.currentLabelColor
                font.family: DesignSystem.fontFamily
                font.pixelSize: control.fontSize
                font.weight: control.fontWeight
                elide: Text.ElideRight
                Layout.fillWidth: control.trailingSymbol !== ""
                Accessible.ignored: true
            }
            SymbolImage {
                objectName: "buttonTrailingSymbol"
                visible: control.trailingSymbol !== ""
                symbol: control.trailingSymbol
                size: control.fontSize
                weight: "bold"
                color: control.currentLabelColor
                Accessible.ignored: true
            }
        }
    }

    background: Rectangle {
        objectName: "buttonBackground"
        implicitHeight: control.minimumHeight
        radius: height / 2
        color: control.currentFillColor
        border.width: control.outlineColor.a > 0 ? 1 : 0
        border.color: control.outlineColor
        Behavior on color {
            enabled: !Motion.reduced
            ColorAnimation { duration: 160; easing.type: Easing.BezierSpline; easing.bezierCurve: DesignSystem.easeOut }
        }
    }

    Behavior on currentLabelColor {
        enabled: !Motion.reduced
        ColorAnimation { duration: 160; easing.type: Easing.BezierSpline; easing.bezierCurve: DesignSystem.easeOut }
    }
}
