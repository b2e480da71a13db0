export default {
  title: 'Paleisti anteną iš naujo?',
  message: 'Jūsų Starlink antena bus paleista iš naujo ir maždaug 2–3 minutes bus atsijungusi.',
  warningTitle: 'Aktyvūs ryšiai nutrūks',
  warningBody: 'Visi jūsų tinklo įrenginiai laikinai neteks interneto ryšio.',
  cancel: 'Atšaukti',
  confirm: 'Paleisti iš naujo',
  countdown: 'Paleidimas iš naujo po {{seconds}}…',
  rebooting: 'Paleidžiama iš naujo…',
  sent: 'Paleidimo iš naujo komanda išsiųsta',
  restarting: 'Antena paleidžiama iš naujo…',
  failed: 'Nepavyko paleisti iš naujo',
  close: 'Uždaryti',
};
