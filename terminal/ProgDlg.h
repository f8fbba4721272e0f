#pragma once
// The progress window of a file or application transfer: the file's name
// and size, a progress bar over the chunks and Cancel. Modal over the
// terminal while the worker runs; only the worker's end closes it.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class CProgDlg : public QDialog {
  Q_OBJECT
 public:
  CProgDlg(QWidget* owner, int64_t chunkCount);

  // The two texts ("File name:...", "File size:...").
  void SetTexts(const QString& name, const QString& size);
  void SetPosition(int64_t chunkIndex);

  QLabel* NameText() const { return m_staticName; }
  QLabel* SizeText() const { return m_staticSize; }
  QProgressBar* Progress() const { return m_progress; }
  QPushButton* CancelButton() const { return m_btnCancel; }

 signals:
  // The Cancel button; the window stays until the worker has ended.
  void CancelTransfer();

 public slots:
  // Esc and the window manager's close do not end it.
  void reject() override {}

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int64_t m_nChunkCount;
  QProgressBar* m_progress = nullptr;
  QPushButton* m_btnCancel = nullptr;
  QLabel* m_staticName = nullptr;
  QLabel* m_staticSize = nullptr;
};
