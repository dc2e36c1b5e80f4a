#include <QtTest>
class T : public QObject { Q_OBJECT };
QTEST_MAIN(T)
#include "settings_dialog_test.moc"
