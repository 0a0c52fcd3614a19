// The main window's Configure command: the options dialog, and its values put into effect.
#include <QTabBar>

#include "app/main_window.h"
#include "app/options_dialog.h"
#include "app/page_setup_dialog.h"
#include "app/shared_dialogs.h"
#include "edit/score_window.h"
#include "model/score.h"

namespace nv {

void TMainForm::ShowOptions(int page) {
    Score* score = m_child ? m_child->controller().score() : nullptr;
    if (!m_optionsForm) {
        m_optionsForm = new TOptionForm2(m_settings, m_file.context(), *m_ui, m_shared->dialogColour(), this);
    }
    TOptionForm2& form = *m_optionsForm;
    form.fill(score, !m_autoSave.owned());
    if (page >= 0) form.selectPage(static_cast<TOptionForm2::Page>(page));
    if (form.exec() != QDialog::Accepted) return;

    // What the values change outside the settings: this window and the open score.
    struct Target : OptionsTarget {
        TMainForm& w;
        Score* score;
        explicit Target(TMainForm& window, Score* s) : w(window), score(s) {}
        void userLevel(int) override { w.applyUserLevel(); }
        void scrolling(bool bars, int, bool) override {
            if (w.m_child) w.m_child->setScrollbars(bars);
        }
        void scoreHeader(int pulse, int spacing) override {
            score->header.Pulse = static_cast<uint8_t>(pulse);
            score->header.Spacing = static_cast<uint8_t>(spacing);
        }
        void renumberBars(int first) override {
            w.m_child->saveForUndo(1, score->Nstaves());
            ShiftBarNumbers(*score, first);
        }
        void pipeMusic(bool on) override { SetPipeMusic(*score, on); }
        void firstPageNumber(int n) override {
            score->header.Page1 = static_cast<uint16_t>(n);
            w.BuildPageTabs(w.m_tabs->count(), n);
        }
        void markModified() override { w.m_child->SetModified(true); }
        bool applyPageSetup(const PageSetup& page) override { return ApplyScorePageSetup(*w.m_child, page, *w.m_ui); }
        bool applyStaveSize(double inches) override { return ApplyScoreStaveSize(*w.m_child, inches, *w.m_ui); }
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
