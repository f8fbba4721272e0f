#pragma once
// The terminal's log panes and its command line.

#include <QPlainTextEdit>

// A read-only log pane. The Text pane turns a double-click and Enter into a
// re-send of a logged line; the Hex pane keeps the usual behaviour.
class CScrollEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  CScrollEdit(bool textPane, QWidget* parent = nullptr);
  bool IsTextPane() const { return m_textPane; }

  // The line of the caret (flags 0) or the present selection (0xEEEE), as
  // a double-click or Enter takes it. False when there is no caret line.
  bool TakeLine(bool keepSelection, QString* text);

 signals:
  // Text pane only: a line to re-send, as selected.
  void LineActivated(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  bool m_textPane;
};

// The command line: holds any Latin-1 byte, CR LF included; Enter reports
// to the terminal and never reaches a default button.
class CEnterEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CEnterEdit(QWidget* parent = nullptr);
  // The text as bytes (one character one byte; line breaks as typed).
  QByteArray Bytes() const;
  void SetBytes(const QByteArray& bytes);
  void InsertAtEnd(const QByteArray& bytes);

 signals:
  void EditComplete();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};
