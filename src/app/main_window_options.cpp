// The main window's Configure command: the options dialog, and its values put into effect.
#include <QTabBar>
#include <QTabWidget>

#include "app/main_window.h"
#include "app/options_dialog.h"
#include "app/page_setup_dialog.h"
#include "app/shared_dialogs.h"
#include "edit/info_form.h"
#include "edit/score_window.h"
#include "editcore/commands/score_setup.h"
#include "model/score.h"

namespace nv {

void MainWindow::ShowOptions(int page) {
    Score* score = m_child ? m_child->controller().score() : nullptr;
    if (!m_optionsForm) {
        m_optionsForm =
            new OptionsDialog(m_settings, m_file.context(), *m_ui, m_shared->dialogColour(), this);
    }
    OptionsDialog& form = *m_optionsForm;
    // The Score page's Information buttons: the score information window at its document (0) or
    // fonts (1) page.
    form.setScoreInformation([this](int page) {
        Score* open = m_child ? m_child->controller().score() : nullptr;
        if (!open) return;
        edit::InfoWindow info(*open, m_child->controller().state().FileName, !m_settings.options.units,
                              m_settings.americanTerms(m_file.context()), *m_ui, m_optionsForm);
        info.tabs()->setCurrentIndex(page);
        info.exec();
        if (info.changed()) {
            m_child->SetModified(true);
            m_child->redraw();
        }
    });
    form.fill(score, !m_autoSave.owned());
    if (page >= 0) form.selectPage(static_cast<OptionsDialog::Page>(page));
    if (form.exec() != QDialog::Accepted) return;

    // What the values change outside the settings: this window and the open score.
    struct Target : OptionsTarget {
        MainWindow& w;
        Score* score;
        explicit Target(MainWindow& window, Score* s) : w(window), score(s) {}
        void userLevel(int) override { w.applyUserLevel(); }
        void scrolling(bool bars, int, bool) override {
            if (w.m_child) w.m_child->setScrollbars(bars);
        }
        // The changes to the score are the editor's commands; this window only follows them.
        void run(const std::function<void(editcore::EditContext&)>& command) {
            w.m_child->controller().Run(command);
        }
        void scoreHeader(int pulse, int spacing) override {
            run([&](editcore::EditContext& ctx) { editcore::cmd::setScoreHeader(ctx, pulse, spacing); });
        }
        void renumberBars(int first) override {
            run([&](editcore::EditContext& ctx) { editcore::cmd::renumberBarsFrom(ctx, first); });
            w.m_child->SetModified(true);
        }
        void pipeMusic(bool on) override {
            run([&](editcore::EditContext& ctx) { editcore::cmd::setPipeMusic(ctx, on); });
        }
        void firstPageNumber(int n) override {
            run([&](editcore::EditContext& ctx) { editcore::cmd::setFirstPageNumber(ctx, n); });
            w.BuildPageTabs(w.m_tabs->count(), n);
        }
        void markModified() override { w.m_child->SetModified(true); }
        bool applyPageSetup(const PageSetup& page) override {
            return ApplyScorePageSetup(*w.m_child, page, *w.m_ui);
        }
        bool applyStaveSize(double inches) override {
            return ApplyScoreStaveSize(*w.m_child, inches, *w.m_ui);
        }
    } target(*this, score);

    ApplyOptions(m_settings, form.edited(), form.americanBefore(), form.american(), form.scoreBefore(),
                 form.scoreValues(), target);
    // The cursor, the tool bars, the terms and the automatic save's timer reach the score window
    // together.
    if (m_child) {
        m_child->setOptions(editorOptions());
        m_child->redraw();
    }
    m_file.write(m_settings, *m_ui);
}

} // namespace nv
