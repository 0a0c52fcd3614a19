// Answers modal dialogs in widget tests: while a watch lives, the next modal dialog it matches
// is handed to a function, which clicks what a user would click.
#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace nv::test {

class ModalWatch {
public:
    ModalWatch(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> act);
    ~ModalWatch();
    bool fired() const { return *m_fired; }

    template <typename T> static std::unique_ptr<ModalWatch> on(std::function<void(T*)> act) {
        return std::make_unique<ModalWatch>([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                                            [act](QWidget* w) { act(qobject_cast<T*>(w)); });
    }

private:
    QTimer* m_timer;
    std::shared_ptr<bool> m_fired = std::make_shared<bool>(false);
};

} // namespace nv::test
