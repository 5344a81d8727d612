// The issue screen is added to zolb_issue.
