import QtQuick
import QtQuick.Layouts
import Nivora

// The strong white capsule for the one main action of a screen. It fills the width it is given
// (in a layout, the whole column).
NivoraButtonBase {
    Layout.fillWidth: true
    fontSize: 14
    fontWeight: Font.DemiBold
    labelColor: Qt.rgba(0, 0, 0, 0.9)
    fillColor: Qt.rgba(1, 1, 1, 0.96)
    pressedFillColor: Qt.rgba(1, 1, 1, 0.76)
    pressedScale: 0.985
    minimumHeight: 50
    leftPadding: 20
    rightPadding: 20
}
