/*
 * Lists stored protocol records and writes a chosen one to a PDF again from its saved inputs.
 * Reload and MakeAgain each queue a job that works only on copies and posts its outcome back to
 * the widget's thread, where Show or the posted lambda touches the widgets. Table row r always
 * stands for kept_[r], and both the button and MakeAgain find their record through that. Success
 * is judged by hash: the new bytes must give the SHA-256 stored with the record.
 */
#include "ui/kept_protocols_view.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "device/text_codec.h"
#include "history/result_content.h"
#include "report/kept_protocol.h"
#include "report/protocol_pdf.h"
#include "ui/protocol_export.h"

namespace vantrel::ui {
namespace {

// Texts from the history, cleaned of control characters before the table shows them.
QString Shown(const std::string& text) { return QString::fromStdString(DisplayText(text)); }

}  // namespace

KeptProtocolsView::KeptProtocolsView(history::DatabaseTarget target, JobQueue& jobs,
                                     QWidget* parent)
    : QWidget(parent), target_(std::move(target)), jobs_(jobs) {
  // The six columns have to stay in the order of the cells array in Show, which fills them by
  // index.
  table_ = new QTableWidget(0, 6, this);
  table_->setObjectName(QStringLiteral("keptProtocols"));
  table_->setHorizontalHeaderLabels(
      {tr("Number"), tr("Sample"), tr("Language"), tr("Made at"), tr("Made by"), tr("File")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  caption_ =
      new QLabel(tr("Every protocol made is kept here and can be made again as it was."), this);
  caption_->setWordWrap(true);
  again_ = new QPushButton(tr("Make again..."), this);
  again_->setToolTip(tr("Write the selected protocol again, the same file as it was made"));
  // Nothing is selected in an empty table; the selection handler below enables the button once a
  // row is.
  again_->setEnabled(false);
  auto* top = new QHBoxLayout;
  top->addWidget(caption_, 1);
  top->addWidget(again_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addWidget(table_, 1);
  connect(again_, &QPushButton::clicked, this, &KeptProtocolsView::AgainClicked);
  connect(table_, &QTableWidget::itemSelectionChanged, this,
          [this] { again_->setEnabled(!table_->selectedItems().isEmpty()); });
}

void KeptProtocolsView::Reload() {
  // The job gets its own copy of the target and a guarded pointer, so it reads no member of the
  // widget from the worker thread.
  const history::DatabaseTarget target = target_;
  QPointer<KeptProtocolsView> self(this);
  jobs_.Start([self, target] {
    std::vector<history::KeptProtocol> kept;
    QString error;
    try {
      history::HistoryStore store(target);
      // At most 1000 records are asked for. A throw here leaves kept empty and puts the reason
      // into error, so Show runs in either case.
      kept = store.KeptProtocols({}, 1000);
    } catch (const std::exception& e) {
      error = QString::fromStdString(e.what());
    }
    // Queued to the widget's thread, because the table may only be changed there. The guard is
    // tested again on arrival, since the view can be gone by then.
    QMetaObject::invokeMethod(
        self,
        [self, kept = std::move(kept), error]() mutable {
          if (self) self->Show(std::move(kept), error);
        },
        Qt::QueuedConnection);
  });
}

// Replaces the whole list. After a failed read kept is empty, so the table is emptied too and the
// status text tells why; reloaded() is emitted either way.
void KeptProtocolsView::Show(std::vector<history::KeptProtocol> kept, const QString& error) {
  kept_ = std::move(kept);
  table_->setRowCount(static_cast<int>(kept_.size()));
  for (int r = 0; r < static_cast<int>(kept_.size()); ++r) {
    const history::KeptProtocol& k = kept_[static_cast<size_t>(r)];
    const QString cells[] = {Shown(k.number), Shown(k.sampleId), Shown(k.language),
                             Shown(k.madeAt), Shown(k.madeBy),   Shown(k.fileName)};
    // The table takes ownership of each item and deletes the one it replaces.
    for (int c = 0; c < 6; ++c) table_->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  if (!error.isEmpty()) emit status(tr("The kept protocols cannot be read: %1").arg(error));
  // Set once more from the selection as it stands after the rows were replaced, not left to the
  // selection signal alone.
  again_->setEnabled(!table_->selectedItems().isEmpty());
  emit reloaded();
}

void KeptProtocolsView::MakeAgain(int row, const QString& path,
                                  std::function<void(bool, const QString&)> done) {
  // A row outside the list ends here without a status text and without calling done.
  if (row < 0 || row >= static_cast<int>(kept_.size())) return;
  // A copy, as a Reload may replace kept_ before the job gets its turn.
  const history::KeptProtocol kept = kept_[static_cast<size_t>(row)];
  QPointer<KeptProtocolsView> self(this);
  jobs_.Start([self, kept, path, done = std::move(done)] {
    bool same = false;
    QString text;
    // The protocol is rebuilt from the inputs stored in the record, not from the results in the
    // history. Inputs that cannot be parsed end the job before any file is written.
    if (const report::ProtocolRead read = report::ProtocolOfJson(kept.inputs); !read.protocol) {
      text = tr("The record of protocol %1 in the history is damaged: %2")
                 .arg(Shown(kept.number), Shown(read.failure.text));
    } else {
      const std::string pdf = report::RenderProtocolPdf(*read.protocol);
      // The file is written before its hash is compared, so a mismatch still leaves a PDF at path;
      // same stays false and the text says how it differs.
      if (const Failure written = report::WritePdfFile(pdf, path.toStdString()); written.failed()) {
        text = QString::fromStdString(written.text);
      } else if (history::Sha256Hex(pdf) != kept.pdfSha256) {
        text = tr("Protocol %1 is written to %2, but it is not the same file as it was made: "
                  "this computer's fonts or Qt are not those it was made with.")
                   .arg(Shown(kept.number), path);
      } else {
        same = true;
        text = tr("Protocol %1 made again into %2, the same file as it was made on %3")
                   .arg(Shown(kept.number), path, Shown(kept.madeAt));
      }
    }
    QMetaObject::invokeMethod(
        self,
        [self, same, text, done] {
          // With the view gone, neither the status nor done is delivered. Otherwise the status
          // goes out first, then done.
          if (!self) return;
          emit self->status(text);
          if (done) done(same, text);
        },
        Qt::QueuedConnection);
  });
}

void KeptProtocolsView::AgainClicked() {
  const QList<QTableWidgetItem*> selected = table_->selectedItems();
  if (selected.isEmpty()) return;
  const int row = selected.front()->row();
  const history::KeptProtocol& k = kept_[static_cast<size_t>(row)];
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Make the protocol again"), InFolder(dataFolder_, SuggestedProtocolFile(k.number)),
      tr("PDF (*.pdf)"));
  if (path.isEmpty()) return;
  QPointer<KeptProtocolsView> self(this);
  // Success shows only in the status line; every other outcome also raises a warning box.
  MakeAgain(row, path, [self](bool same, const QString& text) {
    if (self && !same) QMessageBox::warning(self, tr("Protocol"), text);
  });
}

}  // namespace vantrel::ui
