#pragma once

#include "ui/support/qml_services.h"

class QQmlEngine;

namespace nivora::ui {

// Makes the "Nivora" QML module (the program's QML types, the design system and the symbols)
// known to the process. Call once after the QGuiApplication exists, before loading QML.
void registerQmlModule();

// Readies an engine for the program's QML: the module registered and importable as `import
// Nivora`, and the engine's services installed (the system's where left empty).
void prepareEngine(QQmlEngine& engine, QmlServices services = {});

}  // namespace nivora::ui
