/*
 * Keeps one running instance per user over a local socket in a private folder. claim() first
 * connects and sends the show request; an instance that acknowledges means this start was
 * forwarded. If nothing answers, the start removes any leftover socket file and listens, becoming
 * the primary. The primary's accept() checks each peer's user id, reads one fixed request,
 * acknowledges it, and then runs the show callback.
 */
#include "ui/app/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace nivora::ui {

namespace {

constexpr const char* programIdentifier = "viv.ududuverozed.prototype";
constexpr QByteArrayView showRequest = "show\n";
constexpr QByteArrayView acknowledgement = "ok\n";
// Used both for connecting and for each wait for the answer.
constexpr int answerTimeoutMilliseconds = 3000;

// A folder only this user can enter: made 0700 if missing, refused when it is a link, someone
// else's, or open to others.
std::expected<QString, std::string> privateFolder(const QString& path) {
  // Encoded to the local 8-bit file name form that the POSIX calls take.
  const QByteArray native = QFile::encodeName(path);
  // EEXIST is accepted because an existing path is checked below.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected("cannot create " + path.toStdString());
  }
  struct stat info{};
  // lstat does not follow links, so a symlink fails the S_ISDIR test.
  if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return std::unexpected(path.toStdString() + " is not a folder");
  }
  // For example, mode 0700 passes, while 0750 or 0755 is refused because group or other bits are
  // set.
  if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
    return std::unexpected(path.toStdString() + " is not private to this user");
  }
  return path;
}

// SO_PEERCRED gives the peer process's credentials on a Unix socket; if they cannot be read, the
// peer counts as another user.
bool sameUser(const QLocalSocket& socket) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    return false;
  }
  return credentials.uid == ::getuid();
}

}  // namespace

std::expected<QString, std::string> SingleInstance::defaultSocketPath() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  QString base;
  // A relative XDG_RUNTIME_DIR is ignored. The fallback name carries the uid so users of one
  // temporary folder get separate folders.
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
    auto folder = privateFolder(runtime + QLatin1Char('/') + QLatin1String(programIdentifier));
    if (!folder) return std::unexpected(folder.error());
    base = *folder;
  } else {
    auto folder = privateFolder(QDir::tempPath() + QLatin1Char('/') + QLatin1String(programIdentifier) +
                                QLatin1Char('-') + QString::number(::getuid()));
    if (!folder) return std::unexpected(folder.error());
    base = *folder;
  }
  return base + QStringLiteral("/instance");
}

std::expected<std::pair<SingleInstance::Outcome, std::unique_ptr<SingleInstance>>, std::string> SingleInstance::claim(
    const QString& socketPath, std::function<void()> onShowRequested) {
  // A second round covers a start that began listening between this start's failed connect and its
  // own listen.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A running instance answers.
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(answerTimeoutMilliseconds)) {
      socket.write(showRequest.data(), showRequest.size());
      socket.flush();
      // Waits until the 3 acknowledgement bytes are in, or until a wait times out or the socket
      // fails.
      while (socket.bytesAvailable() < acknowledgement.size() && socket.waitForReadyRead(answerTimeoutMilliseconds)) {
      }
      if (socket.readAll().startsWith(acknowledgement.toByteArray())) {
        return std::pair{Outcome::forwarded, std::unique_ptr<SingleInstance>()};
      }
      // Something is connected but did not acknowledge, so this start reports an error rather than
      // taking the socket over.
      return std::unexpected("another instance holds " + socketPath.toStdString() + " but did not answer");
    }
    // None does: a socket file left by one that ended is removed, then this one listens.
    auto server = std::make_unique<QLocalServer>();
    // Restricts the socket file to this user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Removes a socket file left behind, because listen() fails while that file exists.
    QLocalServer::removeServer(socketPath);
    if (server->listen(socketPath)) {
      return std::pair{Outcome::primary,
                       std::unique_ptr<SingleInstance>(new SingleInstance(std::move(server), std::move(onShowRequested)))};
    }
    // Another start won the race to listen: ask it instead.
  }
  return std::unexpected("cannot listen on " + socketPath.toStdString());
}

SingleInstance::SingleInstance(std::unique_ptr<QLocalServer> server, std::function<void()> onShowRequested)
    : server_(std::move(server)), onShowRequested_(std::move(onShowRequested)) {
  connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::accept() {
  // Drains every pending connection, since one signal can cover several.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Each socket deletes itself once disconnected, including after abort() or
    // disconnectFromServer().
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!sameUser(*socket)) {
      socket->abort();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // One short request; anything longer or different is not ours.
      if (socket->bytesAvailable() < showRequest.size()) return;
      const QByteArray request = socket->read(showRequest.size());
      if (request != showRequest.toByteArray()) {
        socket->abort();
        return;
      }
      socket->write(acknowledgement.data(), acknowledgement.size());
      socket->flush();
      socket->disconnectFromServer();
      // Runs after the answer is sent, so the asking start gets its acknowledgement first.
      if (onShowRequested_) onShowRequested_();
    });
  }
}

}  // namespace nivora::ui
