export default {
  enabled: 'Suliejimo režimas įjungtas — jautrūs duomenys paslėpti',
  disabled: 'Suliejimo režimas išjungtas',
};
