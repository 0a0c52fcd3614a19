/*
 * Polls every 5 ms, from whatever event loop is running, for the active modal widget and passes
 * the first visible match to the action at most once.
 */
#include "modal.h"

namespace nv::test {

ModalWatch::ModalWatch(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> act)
    : m_timer(new QTimer) {
    m_timer->setInterval(5);
    auto fired = m_fired;
    QTimer* timer = m_timer;
    QObject::connect(m_timer, &QTimer::timeout, [timer, fired, matches, act] {
        if (*fired) return;
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || !matches(w)) return;
        *fired = true;
        timer->stop();
        act(w);
    });
    m_timer->start();
}

ModalWatch::~ModalWatch() {
    m_timer->stop();
    m_timer->deleteLater();
}

} // namespace nv::test
