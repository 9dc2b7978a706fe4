#pragma once

// Validator of a dotted IPv4 address while it is typed:
//   lineEdit->setValidator(new CVTXIPValidator(lineEdit));
// Empty text and four numbers 0..255 are acceptable; fewer parts or an empty
// part are intermediate; a fifth part or a part that is no number 0..255 is
// invalid.

#include <QValidator>

namespace Veltrix {

class CVTXIPValidator : public QValidator {
    Q_OBJECT
public:
    explicit CVTXIPValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

}  // namespace Veltrix
