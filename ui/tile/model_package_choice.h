// What an operator is told about model packages: none ships with the client, so
// before a package is first asked for the tile says what is needed and where its
// layout is described, and a refused file is told what is wrong with it in the same
// words.
#pragma once

#include <QCoreApplication>
#include <QString>

class QWidget;

enum class ModelPackageKind { Counting, Face };

class ModelPackageChoice {
    Q_DECLARE_TR_FUNCTIONS(ModelPackageChoice)

public:
    // What a package of this kind is, and where the README describes its layout.
    static QString description(ModelPackageKind kind);
    // Said before the file dialog; false when the operator cancels.
    static bool explain(QWidget* parent, ModelPackageKind kind);
    // Why the file at path is not a package of this kind, followed by the description;
    // empty when it is one. detail gets the manifest rule that failed, when one did.
    static QString refusal(const QString& path, ModelPackageKind kind, QString* detail = nullptr);
    // Shows the refusal in a warning box titled by kind.
    static void refuse(QWidget* parent, const QString& path, ModelPackageKind kind);
};
