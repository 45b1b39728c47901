#pragma once

#include <QValidator>

// Letters become capitals as they are typed: the extension fields take an extension as it is
// usually written.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};
