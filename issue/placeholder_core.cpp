// Extract-issuing logic is added to zolb_issue_core.
