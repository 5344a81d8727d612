// Screens and dialogs of the document output are added to zolb_output.
