// Scripted answers for the dialog seam: tests queue the answers, nothing blocks.
#pragma once

#include "qxDialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class TScriptedDialogs : public TqxDialogs {
public:
    // Answers of the colour dialog in order; nullopt cancels. No answer left cancels.
    std::deque<std::optional<TColor>> ColorAnswers;
    std::vector<TColor> ColorPresets;
    std::deque<std::optional<TChartFont>> FontAnswers;
    std::deque<std::optional<std::string>> SaveAnswers;
    std::vector<std::string> Errors;
    std::vector<std::string> Messages;

    bool ExecuteColorDialog(QWidget *, TColor &Color) override
    {
        ColorPresets.push_back(Color);
        return Take(ColorAnswers, Color);
    }
    bool ExecuteFontDialog(QWidget *, TChartFont &Font) override { return Take(FontAnswers, Font); }
    bool ExecuteSaveDialog(QWidget *, const std::string &, int &, std::string &FileName) override
    {
        return Take(SaveAnswers, FileName);
    }
    void ShowErrorBox(QWidget *, const std::string &Text) override { Errors.push_back(Text); }
    void ShowMessageBox(QWidget *, const std::string &, const std::string &Text) override { Messages.push_back(Text); }

private:
    template <class T> static bool Take(std::deque<std::optional<T>> &Answers, T &Value)
    {
        if (Answers.empty())
            return false;
        const std::optional<T> Answer = Answers.front();
        Answers.pop_front();
        if (!Answer)
            return false;
        Value = *Answer;
        return true;
    }
};

// Installs scripted dialogs for the lifetime of the scope.
class TDialogsScope {
public:
    TDialogsScope()
    {
        auto Scripted = std::make_unique<TScriptedDialogs>();
        D = Scripted.get();
        InstallDialogs(std::move(Scripted));
    }
    ~TDialogsScope() { InstallDialogs(nullptr); }
    TScriptedDialogs *operator->() { return D; }
    TScriptedDialogs *D;
};
