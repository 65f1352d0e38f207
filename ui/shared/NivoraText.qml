import QtQuick
import Nivora

// A text in the program's monospaced font, primary colour unless told otherwise.
Text {
    color: DesignSystem.primaryText
    font.family: DesignSystem.fontFamily
    font.pixelSize: 12
}
