#pragma once

#include <QObject>
#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace nivora::ui {

// One running program per user: the first start listens on a local socket in the user's runtime
// folder; a second start asks it to bring its main window forward and ends. Only connections of
// the same user are heard. GUI thread.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  enum class Outcome { primary, forwarded };

  // $XDG_RUNTIME_DIR/viv.ududuverozed.prototype/instance, or without that variable a private
  // folder of this user under the temporary folder.
  static std::expected<QString, std::string> defaultSocketPath();

  // Becomes the running instance, or tells the running one to come forward. `onShowRequested`
  // runs (on the GUI thread) each time another start asks.
  static std::expected<std::pair<Outcome, std::unique_ptr<SingleInstance>>, std::string> claim(
      const QString& socketPath, std::function<void()> onShowRequested);
  ~SingleInstance() override;

 private:
  SingleInstance(std::unique_ptr<QLocalServer> server, std::function<void()> onShowRequested);
  void accept();

  std::unique_ptr<QLocalServer> server_;
  std::function<void()> onShowRequested_;
};

}  // namespace nivora::ui
