#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Zarel");
  QApplication::setApplicationName("Vantorel");
  return 0;
}
