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
    // The filter entry (1-based) chosen in each save dialog answered, in order; none left
    // keeps the entry the dialog started on.
    std::deque<int> SaveFilterChoices;
    // Each save dialog's filter and the entry it started on, in order.
    std::vector<std::string> SaveFilters;
    std::vector<int> SaveFilterStarts;
    std::vector<std::string> Errors;
    std::vector<std::string> Messages;
    std::vector<std::string> MessageCaptions;
    // Answers of the open and save dialogs for files; nullopt cancels, as does no answer left.
    std::deque<std::optional<std::string>> OpenFileAnswers;
    std::deque<std::optional<std::string>> SaveFileAnswers;
    // How each file dialog was set up, in order, and whether it was a save dialog.
    std::vector<TqxFileDialogSetup> FileDialogSetups;
    std::vector<bool> FileDialogIsSave;
    // Answers of the Yes/No/Cancel questions; no answer left answers Cancel.
    std::deque<TqxAnswer> Answers;
    std::vector<std::string> QuestionCaptions;
    std::vector<std::string> Questions;
    // Answers of the Yes/No questions (true: Yes); no answer left answers No. They are
    // recorded in QuestionCaptions and Questions as well.
    std::deque<bool> YesNoAnswers;

    bool ExecuteColorDialog(QWidget *, TColor &Color) override
    {
        ColorPresets.push_back(Color);
        return Take(ColorAnswers, Color);
    }
    bool ExecuteFontDialog(QWidget *, TChartFont &Font) override { return Take(FontAnswers, Font); }
    bool ExecuteSaveDialog(QWidget *, const std::string &Filter, int &FilterIndex, std::string &FileName) override
    {
        SaveFilters.push_back(Filter);
        SaveFilterStarts.push_back(FilterIndex);
        if (!Take(SaveAnswers, FileName))
            return false;
        if (!SaveFilterChoices.empty()) {
            FilterIndex = SaveFilterChoices.front();
            SaveFilterChoices.pop_front();
        }
        return true;
    }
    void ShowErrorBox(QWidget *, const std::string &Text) override { Errors.push_back(Text); }
    void ShowMessageBox(QWidget *, const std::string &Caption, const std::string &Text) override
    {
        MessageCaptions.push_back(Caption);
        Messages.push_back(Text);
    }
    bool ExecuteOpenFileDialog(QWidget *, const TqxFileDialogSetup &Setup, std::string &FileName) override
    {
        FileDialogSetups.push_back(Setup);
        FileDialogIsSave.push_back(false);
        return Take(OpenFileAnswers, FileName);
    }
    bool ExecuteSaveFileDialog(QWidget *, const TqxFileDialogSetup &Setup, std::string &FileName) override
    {
        FileDialogSetups.push_back(Setup);
        FileDialogIsSave.push_back(true);
        return Take(SaveFileAnswers, FileName);
    }
    // Answered from Answers as well (Yes saves, No discards), recorded in the same lists.
    TqxAnswer AskSaveDiscardCancel(QWidget *Parent, const std::string &Caption, const std::string &Text) override
    {
        return AskYesNoCancel(Parent, Caption, Text);
    }
    TqxAnswer AskYesNoCancel(QWidget *, const std::string &Caption, const std::string &Text) override
    {
        QuestionCaptions.push_back(Caption);
        Questions.push_back(Text);
        if (Answers.empty())
            return TqxAnswer::Cancel;
        const TqxAnswer A = Answers.front();
        Answers.pop_front();
        return A;
    }

    bool AskYesNo(QWidget *, const std::string &Caption, const std::string &Text) override
    {
        QuestionCaptions.push_back(Caption);
        Questions.push_back(Text);
        if (YesNoAnswers.empty())
            return false;
        const bool Yes = YesNoAnswers.front();
        YesNoAnswers.pop_front();
        return Yes;
    }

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
