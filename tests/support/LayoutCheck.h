#pragma once
// The layout check of the window tests: every shown control of w's subtree
// lies inside its parent, gets the size its text needs, and overlaps none
// of its shown siblings.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QWidget>

#include <string>
#include <vector>

inline void ExpectNothingCutOrOverlapping(QWidget* w) {
  std::vector<QWidget*> shown;
  for (QObject* o : w->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    if (c && !c->isWindow() && c->isVisibleTo(w)) shown.push_back(c);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    QWidget* c = shown[i];
    QString text = c->objectName();
    auto* label = qobject_cast<QLabel*>(c);
    if (label) text = label->text();
    if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
    if (auto* g = qobject_cast<QGroupBox*>(c)) text = g->title();
    const std::string name = std::string(c->metaObject()->className()) + " '" + text.toStdString() + "'";
    EXPECT_TRUE(w->rect().contains(c->geometry())) << name << " leaves its parent";
    // A word-wrapping label takes the lines it needs at the width it gets.
    const bool oneLineLabel = label && !label->wordWrap();
    if (oneLineLabel || qobject_cast<QAbstractButton*>(c) || qobject_cast<QGroupBox*>(c) ||
        qobject_cast<QTabBar*>(c) || qobject_cast<QComboBox*>(c)) {
      EXPECT_GE(c->width(), c->minimumSizeHint().width()) << name << " is cut";
      EXPECT_GE(c->height(), c->minimumSizeHint().height()) << name << " is cut";
    }
    if (oneLineLabel || qobject_cast<QAbstractButton*>(c) || qobject_cast<QTabBar*>(c)) {
      EXPECT_GE(c->width(), c->sizeHint().width()) << name << " is cut";
      EXPECT_GE(c->height(), c->sizeHint().height()) << name << " is cut";
    }
    for (size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(c->geometry().intersects(shown[j]->geometry()))
          << name << " overlaps " << shown[j]->metaObject()->className();
    ExpectNothingCutOrOverlapping(c);
  }
}
