#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdint>

namespace nivora::ui {

// Keeps a shown gate panel in charge of an X11 session: it holds a keyboard grab on the panel
// (retried until no other client holds one), and raises the panel again whenever another window
// is stacked above it. Does nothing on other platforms. GUI thread only.
class X11PanelGuard final : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  static constexpr int grabRetryMilliseconds = 100;
  // Between two raises, so two windows that both insist on the top cannot spin the X server.
  static constexpr int minimumRaiseIntervalMilliseconds = 50;

  explicit X11PanelGuard(QWindow* panel);
  ~X11PanelGuard() override;

  // Begins once the panel is shown; stop() ends everything and releases the grab.
  void start();
  void stop();
  bool isKeyboardGrabbed() const { return grabbed_; }
  // How often the panel was raised back over another window.
  int raiseCount() const { return raiseCount_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 Q_SIGNALS:
  void keyboardGrabbedChanged(bool grabbed);

 private:
  void tryGrab();
  void releaseGrab();
  void checkStacking();
  void watchRoot(bool watch);

  QPointer<QWindow> panel_;
  void* connection_ = nullptr;  // xcb_connection_t, owned by Qt
  std::uint32_t root_ = 0;
  bool active_ = false;
  bool grabbed_ = false;
  bool watchingRoot_ = false;
  std::uint32_t previousRootMask_ = 0;
  int raiseCount_ = 0;
  QTimer grabRetry_;
  QTimer stackingCheck_;
};

}  // namespace nivora::ui
