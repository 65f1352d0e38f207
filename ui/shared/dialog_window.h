#pragma once

#include <QQuickView>
#include <QUrl>
#include <QVariantMap>
#include <functional>

class QQmlEngine;

namespace nivora::ui {

// A small modal window of the program (the password prompt, an alert): titled "Nivora Darodo",
// kept above other windows, as large as its QML content, placed in the middle of the screen
// under the pointer. Its window manager's close button calls `onCloseRequested` instead of
// closing. GUI thread.
class DialogWindow final : public QQuickView {
  Q_OBJECT

 public:
  DialogWindow(QQmlEngine* engine, const QUrl& component, const QVariantMap& properties,
               std::function<void()> onCloseRequested);

  // Shows the window in front and asks for the keyboard.
  void present();

 protected:
  bool event(QEvent* event) override;

 private:
  std::function<void()> onCloseRequested_;
};

}  // namespace nivora::ui
